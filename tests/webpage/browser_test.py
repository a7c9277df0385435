#!/usr/bin/python3
"""The reservation page in a real browser: Debian's chromium, headless, at phone size (390x844),
driven through chromium-driver. It starts `vemo web` on 127.0.0.1 with a small library, searches,
reserves with a name, and sees the name in the queue once the show has taken the request, with
the show's estimate of when it starts ("あと約12分", from next_up.tsv) on the status page and in
the queue; browses a folder, reserves from it, goes Back and taps again (still one reservation),
and sees its own reservations.

The show's side of the online folder is played by this script (read add_song.tmp, delete it,
write pr_list.db as the show does); the real show logic meets the page in end_to_end_test.cpp.

usage: browser_test.py VEMO SHOTS_DIR      exit 0 ok, 1 failed, 77 cannot run here
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(message):
    print("FAIL:", message, flush=True)
    sys.exit(1)


def main():
    vemo, shots = sys.argv[1], sys.argv[2]
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        print("selenium is not installed (python3-selenium)")
        return SKIP
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        print("chromium or chromedriver is not installed")
        return SKIP
    os.makedirs(shots, exist_ok=True)

    home = tempfile.mkdtemp(prefix="vemo-web-")
    profile = tempfile.mkdtemp(prefix="vemo-chromium-")
    server = None
    driver = None
    try:
        songs = {
            "01_アニメ": ["【Anime】[100001]オープニング｛TVサイズ｝.mp4", "【Anime】[100002]エンディング.mp4"],
            "02_ポップス": ["夏の歌【Pop】.mp4", "<b>Tom & \"Jerry\"<b>【Pop】.mp4"],
        }
        for folder, names in songs.items():
            os.makedirs(os.path.join(home, "movies", folder))
            for name in names:
                open(os.path.join(home, "movies", folder, name), "wb").close()
        os.makedirs(os.path.join(home, "system"))
        open(os.path.join(home, "system", "setlist.txt"), "wb").close()
        online = os.path.join(home, "web", "vemo")

        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        base = "http://127.0.0.1:%d" % port
        server = subprocess.Popen([vemo, "--home", home, "web", "--listen", "127.0.0.1:%d" % port],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        up = False
        for _ in range(100):
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                    up = True
                    break
            except OSError:
                time.sleep(0.1)
        if not up:
            fail("vemo web did not start")

        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--no-first-run",
                    "--user-data-dir=" + profile, "--window-size=390,844", "--lang=ja"):
            options.add_argument(arg)
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        driver.set_page_load_timeout(20)
        # The page's viewport is the phone's screen, not the window around it.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})

        def shot(name):
            path = os.path.join(shots, name)
            driver.save_screenshot(path)
            print("screenshot", path, flush=True)

        def wait_for(condition, what, seconds=15):
            end = time.time() + seconds
            while time.time() < end:
                if condition():
                    return
                time.sleep(0.2)
            fail("timed out waiting for " + what)

        # Search.
        driver.get(base + "/")
        box = driver.find_element(By.NAME, "q")
        box.send_keys("ｐｏｐ")  # full-width letters find the tag Pop
        box.submit()
        wait_for(lambda: "2件" in driver.page_source, "two results")
        body = driver.find_element(By.TAG_NAME, "main").text
        if "夏の歌" not in body or "<b>Tom & \"Jerry\"<b>" not in body:
            fail("search results: " + body)
        shot("1-search.png")

        # Reserve with a name.
        driver.find_elements(By.LINK_TEXT, "予約する")[0].click()
        name = driver.find_element(By.NAME, "name")
        name.send_keys("テスト太郎")
        shot("2-reserve.png")
        name.submit()
        wait_for(lambda: "ショーに渡すのを待っています" in driver.page_source or "ショーが受け取りました" in driver.page_source,
                 "the waiting state")
        shot("3-waiting.png")

        # The show takes the request (as its poller does once a second) and publishes its queue.
        request = os.path.join(online, "add_song.tmp")
        wait_for(lambda: os.path.exists(request), "add_song.tmp")
        with open(request, "rb") as f:
            line = f.read().decode("cp932").strip()
        os.remove(request)
        number, reserver = line.split(",", 1)
        reserver = reserver.strip('"')
        if reserver != "テスト太郎":
            fail("request line: " + line)
        snapshot = "100001/オープニング/Anime/TVサイズ/\r\n%s/<b>Tom & \"Jerry\"<b>/Pop//%s\r\n" % (number, reserver)
        # The show's estimates: slot 1 starts in twelve minutes.
        def next_up(lines):
            with open(os.path.join(online, "next_up.tsv.tmp"), "wb") as f:
                f.write("".join("%d\t%s\t%d\n" % line for line in lines).encode())
            os.replace(os.path.join(online, "next_up.tsv.tmp"), os.path.join(online, "next_up.tsv"))
        now = int(time.time())
        next_up([(1, number, now + 12 * 60)])
        with open(os.path.join(online, "pr_list.db.tmp"), "wb") as f:
            f.write(snapshot.encode("cp932"))
        os.replace(os.path.join(online, "pr_list.db.tmp"), os.path.join(online, "pr_list.db"))

        # The status page refreshes itself until the request is settled.
        wait_for(lambda: "予約されました" in driver.page_source, "the taken state")
        if "あと約12分" not in driver.find_element(By.ID, "wait").text:
            fail("status page without the estimate: " + driver.find_element(By.TAG_NAME, "main").text)
        shot("4-taken.png")

        # The queue shows it with the name, refreshed in place by its script.
        driver.find_element(By.LINK_TEXT, "予約リスト").click()
        wait_for(lambda: "テスト太郎" in driver.find_element(By.ID, "q").text, "the name in the queue")
        text = driver.find_element(By.ID, "q").text
        if "オープニング" not in text or "予約待ち 1曲" not in text or '<b>Tom & "Jerry"<b>' not in text:
            fail("queue: " + text)
        if "あと約12分" not in text:
            fail("queue without the estimate: " + text)
        next_up([(1, number, now + 12 * 60), (2, "100002", now + 17 * 60)])
        with open(os.path.join(online, "pr_list.db"), "wb") as f:
            f.write((snapshot + "100002/エンディング///次の人\r\n").encode("cp932"))
        wait_for(lambda: "次の人" in driver.find_element(By.ID, "q").text, "the queue refreshed in place")
        wait_for(lambda: "あと約17分" in driver.find_element(By.ID, "q").text, "the second estimate")
        shot("5-queue.png")

        # Every link and button a finger taps is at least 44 CSS pixels high.
        def smallest_tap_target():
            return driver.execute_script(
                "var h=[].map.call(document.querySelectorAll('a.b,button,header a'),"
                "function(e){return e.getBoundingClientRect().height});return Math.min.apply(null,h)")

        # Browse: the start page lists the folders with their song counts; a folder its songs.
        driver.get(base + "/")
        folders = driver.find_element(By.TAG_NAME, "main").text
        if "01_アニメ" not in folders or "02_ポップス" not in folders or "2曲" not in folders:
            fail("folders: " + folders)
        if smallest_tap_target() < 44:
            fail("a tap target of the start page is %s px high" % smallest_tap_target())
        shot("7-folders.png")
        driver.find_element(By.LINK_TEXT, "02_ポップス").click()
        wait_for(lambda: "夏の歌" in driver.page_source, "the folder's songs")
        if smallest_tap_target() < 44:
            fail("a tap target of the folder page is %s px high" % smallest_tap_target())
        shot("8-folder.png")

        # Reserve from the folder (the name is remembered), then Back and tap again: the first
        # reservation's status, not a second reservation.
        driver.find_element(By.XPATH, "//li[contains(., '夏の歌')]//a[text()='予約する']").click()
        name = driver.find_element(By.NAME, "name")
        if name.get_attribute("value") != "テスト太郎":
            fail("the remembered name: " + str(name.get_attribute("value")))
        driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        wait_for(lambda: "/status?id=" in driver.current_url, "the status page")
        first_status = driver.current_url
        driver.back()
        wait_for(lambda: "/reserve?n=" in driver.current_url, "the form again")
        driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        wait_for(lambda: "/status?id=" in driver.current_url, "the status page again")
        if driver.current_url != first_status:
            fail("Back and tap made another reservation: %s after %s" % (driver.current_url, first_status))
        shot("9-back-and-tap.png")

        # My reservations: both of this phone's, one reserved and one waiting.
        driver.find_element(By.LINK_TEXT, "予約した曲").click()
        wait_for(lambda: "予約した曲" in driver.find_element(By.TAG_NAME, "h2").text, "my reservations")
        mine = driver.find_element(By.TAG_NAME, "main").text
        if mine.count("テスト太郎") != 2 or "予約されました" not in mine or "夏の歌" not in mine:
            fail("my reservations: " + mine)
        shot("10-mine.png")

        # The operator page after the PIN.
        pin = None
        with open(os.path.join(home, "system", "web.ini"), "rb") as f:
            for raw in f.read().decode("cp932").splitlines():
                if raw.startswith("pin="):
                    pin = raw[4:].strip()
        driver.get(base + "/admin")
        driver.find_element(By.NAME, "pin").send_keys(pin)
        driver.find_element(By.NAME, "pin").submit()
        wait_for(lambda: "予約受付" in driver.page_source, "the operator page")
        shot("6-operator.png")
        print("OK", flush=True)
        return 0
    finally:
        if driver:
            driver.quit()
        if server:
            server.send_signal(signal.SIGTERM)
            try:
                out, _ = server.communicate(timeout=10)
                print(out.decode("utf-8", "replace"))
                if server.returncode != 0:
                    print("vemo web ended with", server.returncode)
            except subprocess.TimeoutExpired:
                server.kill()
                print("vemo web did not stop on SIGTERM")
                sys.exit(1)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
