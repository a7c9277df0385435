#!/usr/bin/python3
"""The reservation page in a real browser: Debian's chromium, headless, at phone size (390x844),
driven through chromium-driver. It starts `vemo web` on 127.0.0.1 with a small library, searches,
reserves with a name, and sees the name in the queue once the show has taken the request, with
the show's estimate of when it starts ("あと約12分", from next_up.tsv) and its place in the queue on
the status page, and its own song marked in the queue; browses a folder (paging at the top and the
bottom, the 予約する buttons in one column whatever the titles' lengths), reserves from it, goes
Back (the form says it was sent and links to the reservation), sees its own reservations, and the
operator page (its own bar, no 先頭へ on the first entry, a 取消 unlike 先頭へ that asks first, a
log-out). The top bar marks the page the guest is on.

The show's side of the online folder is played by this script (read add_song.tmp, delete it,
write pr_list.db as the show does); the real show logic meets the page in end_to_end_test.cpp.

With --nginx the phone reaches the page as a venue runs it behind Debian's nginx, under the path
/room1/ (proxy_pass stripping it, /etc/nginx/proxy_params as they stand, trusted_proxies and
public_url in web.ini): on every page, every link, form and loaded file stays under /room1/ and
every link answers, and every redirect lands under /room1/.

usage: browser_test.py VEMO SHOTS_DIR [--nginx]      exit 0 ok, 1 failed, 77 cannot run here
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
    behind_nginx = "--nginx" in sys.argv[3:]
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import proxy_test
    if behind_nginx and (not os.path.exists(proxy_test.NGINX) or not os.path.exists(proxy_test.PROXY_PARAMS)):
        print("nginx (Debian's package nginx) is not installed")
        return SKIP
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
    nginx = None
    try:
        songs = {
            "01_アニメ": ["【Anime】[100001]オープニング｛TVサイズ｝.mp4", "【Anime】[100002]エンディング.mp4"],
            "02_ポップス": ["夏の歌【Pop】.mp4", "<b>Tom & \"Jerry\"<b>【Pop】.mp4",
                       "とても長い題名の歌がここにありますけれどもまだまだ続いていてさらに続きます【Pop】.mp4"],
            # More than one page of songs.
            "03_たくさん": ["曲%02d.mp4" % i for i in range(60)],
        }
        for folder, names in songs.items():
            os.makedirs(os.path.join(home, "movies", folder))
            for name in names:
                open(os.path.join(home, "movies", folder, name), "wb").close()
        os.makedirs(os.path.join(home, "system"))
        open(os.path.join(home, "system", "setlist.txt"), "wb").close()
        online = os.path.join(home, "web", "vemo")

        port = proxy_test.free_port()
        base = "http://127.0.0.1:%d" % port
        if behind_nginx:
            public_port = proxy_test.free_port()
            base = "http://127.0.0.1:%d/room1" % public_port
            with open(os.path.join(home, "system", "web.ini"), "w") as f:
                f.write("pin=%s\ntrusted_proxies=127.0.0.1\npublic_url=%s/\n" % (proxy_test.PIN, base))
            nginx = proxy_test.start_nginx(home, """
    server {{
        listen 127.0.0.1:{public};
        location /room1/ {{ proxy_pass http://127.0.0.1:{page}/; include {params}; }}
    }}
""".format(public=public_port, page=port, params=proxy_test.PROXY_PARAMS))
            if not proxy_test.wait_port(public_port):
                fail("nginx did not start")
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
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        for arg in ("--headless", "--disable-quic", "--disable-gpu", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--no-first-run",
                    "--user-data-dir=" + profile, "--window-size=390,844", "--lang=ja"):
            options.add_argument(arg)
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        driver.set_page_load_timeout(20)
        driver.set_script_timeout(20)
        # The page's viewport is the phone's screen, not the window around it.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})

        def shot(name):
            path = os.path.join(shots, name)
            driver.save_screenshot(path)
            print("screenshot", path, flush=True)

        # Every link, form and file of the page stays under the page's address (behind nginx, its
        # prefix), and every link answers. Run on each page the phone lands on.
        def stays_under():
            if not driver.current_url.startswith(base + "/"):
                fail("landed outside %s/: %s" % (base, driver.current_url))
            escaped = driver.execute_script(
                "var b=arguments[0],u=[];"
                "[].forEach.call(document.querySelectorAll('a[href],link[href]'),function(e){u.push(e.href)});"
                "[].forEach.call(document.querySelectorAll('form'),function(e){u.push(e.action)});"
                "[].forEach.call(document.querySelectorAll('script[src],img[src]'),function(e){u.push(e.src)});"
                "performance.getEntriesByType('resource').forEach(function(e){u.push(e.name)});"
                "return u.filter(function(x){return x.indexOf(b)!==0})", base + "/")
            if escaped:
                fail("%s leads outside %s/: %s" % (driver.current_url, base, escaped))
            statuses = driver.execute_async_script(
                "var done=arguments[arguments.length-1];"
                "var u=[].map.call(document.querySelectorAll('a[href]'),function(e){return e.href.split('#')[0]});"
                "u=u.filter(function(x,i){return u.indexOf(x)===i});"
                "Promise.all(u.map(function(x){return fetch(x,{redirect:'manual'}).then(function(r){"
                "return [x,r.status]},function(){return [x,0]})})).then(done)")
            broken = [s for s in statuses if s[1] != 200]
            if broken:
                fail("%s has links that do not answer: %s" % (driver.current_url, broken))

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
        wait_for(lambda: "3件" in driver.page_source, "three results")
        body = driver.find_element(By.TAG_NAME, "main").text
        if "夏の歌" not in body or "<b>Tom & \"Jerry\"<b>" not in body:
            fail("search results: " + body)
        # The 予約する buttons stand in one column whatever the titles' lengths.
        lefts = driver.execute_script(
            "return [].map.call(document.querySelectorAll('li.song a.b'),function(e){return e.getBoundingClientRect().left})")
        if len(lefts) != 3 or max(lefts) - min(lefts) > 1:
            fail("予約する buttons not aligned: %s" % lefts)
        here = driver.find_element(By.CSS_SELECTOR, "header a.here").text
        if here != "曲をさがす":
            fail("the top bar marks %r on the search page" % here)
        stays_under()
        shot("1-search.png")

        # Reserve with a name.
        driver.find_elements(By.LINK_TEXT, "予約する")[0].click()
        name = driver.find_element(By.NAME, "name")
        name.send_keys("テスト太郎")
        stays_under()
        shot("2-reserve.png")
        name.submit()
        wait_for(lambda: "まだ予約リストには入っていません" in driver.page_source or "ショーが受け取りました" in driver.page_source,
                 "the waiting state")
        stays_under()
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
        if "予約リストの次の曲です" not in driver.find_element(By.ID, "state").text:
            fail("status page without the place in the queue: " + driver.find_element(By.ID, "state").text)
        if "あと約12分" not in driver.find_element(By.ID, "wait").text:
            fail("status page without the estimate: " + driver.find_element(By.TAG_NAME, "main").text)
        stays_under()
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
        marked = driver.find_elements(By.CSS_SELECTOR, "#q li.mine")
        if len(marked) != 1 or "テスト太郎" not in marked[0].text or "あなたの予約" not in marked[0].text:
            fail("this phone's song is not marked once in the queue: %s" % [m.text for m in marked])
        if driver.find_element(By.CSS_SELECTOR, "header a.here").text != "予約リスト":
            fail("the top bar does not mark 予約リスト")
        fetched = driver.execute_script("return performance.getEntriesByType('resource').map(function(e){return e.name})")
        if base + "/queue?part=1" not in fetched or base + "/app.js" not in fetched:
            fail("the queue's script and its refresh are not the page's own: %s" % fetched)
        stays_under()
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
        stays_under()
        shot("7-folders.png")
        driver.find_element(By.LINK_TEXT, "02_ポップス").click()
        wait_for(lambda: "夏の歌" in driver.page_source, "the folder's songs")
        if smallest_tap_target() < 44:
            fail("a tap target of the folder page is %s px high" % smallest_tap_target())
        stays_under()
        shot("8-folder.png")
        # A folder of more than one page: paging at the top and at the bottom, and the genres.
        driver.get(base + "/")
        driver.find_element(By.LINK_TEXT, "03_たくさん").click()
        wait_for(lambda: "60曲" in driver.page_source, "the long folder")
        if len(driver.find_elements(By.CSS_SELECTOR, "p.pg")) != 2 or len(driver.find_elements(By.LINK_TEXT, "次へ")) != 2:
            fail("paging is not at the top and the bottom")
        driver.find_elements(By.LINK_TEXT, "次へ")[1].click()
        wait_for(lambda: "2 / 2" in driver.page_source, "the second page")
        driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
        stays_under()
        shot("8b-folder-page2.png")
        driver.find_element(By.LINK_TEXT, "ジャンル一覧へ").click()
        wait_for(lambda: "02_ポップス" in driver.page_source and "/folder" not in driver.current_url, "the genres")
        stays_under()
        driver.find_element(By.LINK_TEXT, "02_ポップス").click()
        wait_for(lambda: "夏の歌" in driver.page_source, "the folder's songs again")

        # Reserve from the folder (the name is remembered), then Back: the form says it was sent and
        # links to the reservation; no second reservation.
        driver.find_element(By.XPATH, "//li[contains(., '夏の歌')]//a[text()='予約する']").click()
        name = driver.find_element(By.NAME, "name")
        if name.get_attribute("value") != "テスト太郎":
            fail("the remembered name: " + str(name.get_attribute("value")))
        driver.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        wait_for(lambda: "/status?id=" in driver.current_url, "the status page")
        first_status = driver.current_url
        driver.back()
        wait_for(lambda: "/reserve?n=" in driver.current_url, "the form again")
        wait_for(lambda: "送信済み" in driver.page_source, "the form saying it was sent")
        if driver.find_elements(By.NAME, "name"):
            fail("Back shows the filled form again")
        stays_under()
        shot("9-back.png")
        driver.find_element(By.LINK_TEXT, "予約の状況を見る").click()
        wait_for(lambda: "/status?id=" in driver.current_url, "the status page again")
        if driver.current_url != first_status:
            fail("the link after Back leads to %s, not %s" % (driver.current_url, first_status))
        stays_under()

        # My reservations: both of this phone's, one reserved and one waiting.
        driver.find_element(By.LINK_TEXT, "予約した曲").click()
        wait_for(lambda: "予約した曲" in driver.find_element(By.TAG_NAME, "h2").text, "my reservations")
        mine = driver.find_element(By.TAG_NAME, "main").text
        if mine.count("テスト太郎") != 2 or "予約されました" not in mine or "夏の歌" not in mine:
            fail("my reservations: " + mine)
        if driver.find_element(By.CSS_SELECTOR, "header a.here").text != "予約した曲":
            fail("the top bar does not mark 予約した曲")
        stays_under()
        shot("10-mine.png")

        # The operator page after the PIN.
        pin = None
        with open(os.path.join(home, "system", "web.ini"), "rb") as f:
            for raw in f.read().decode("cp932").splitlines():
                if raw.startswith("pin="):
                    pin = raw[4:].strip()
        driver.get(base + "/admin")
        stays_under()
        driver.find_element(By.NAME, "pin").send_keys(pin)
        driver.find_element(By.NAME, "pin").submit()
        wait_for(lambda: "予約受付" in driver.page_source, "the operator page")
        header = driver.find_element(By.TAG_NAME, "header").text
        if "曲をさがす" in header or "ログアウト" not in header:
            fail("the operator page's bar: " + header)
        entries = driver.find_elements(By.CSS_SELECTOR, "main ol > li")
        if len(entries) != 2:
            fail("operator queue: %d entries" % len(entries))
        tops = [len(e.find_elements(By.XPATH, ".//button[text()='先頭へ']")) for e in entries]
        if tops != [0, 1]:
            fail("先頭へ buttons per entry: %s" % tops)
        cancel = entries[1].find_element(By.CSS_SELECTOR, "button.del")
        top = entries[1].find_element(By.XPATH, ".//button[text()='先頭へ']")
        if cancel.value_of_css_property("background-color") == top.value_of_css_property("background-color"):
            fail("取消 looks like 先頭へ")
        stays_under()
        shot("6-operator.png")
        cancel.click()
        wait_for(lambda: "この予約を取り消しますか" in driver.page_source, "the question before a cancel")
        stays_under()
        shot("6b-operator-cancel.png")
        driver.find_element(By.LINK_TEXT, "取り消さずに戻る").click()
        wait_for(lambda: "予約受付" in driver.page_source, "the operator page again")
        stays_under()

        # A change is followed on the operator page until the show has carried it out. The show's
        # part: it reads change_song.tmp, publishes its new queue and deletes the request (this show
        # sends no answer of its own, so the page counts it done after a short grace).
        playing = "100001/オープニング/Anime/TVサイズ/\r\n"
        first = "%s/<b>Tom & \"Jerry\"<b>/Pop//%s\r\n" % (number, reserver)
        second = "100002/エンディング///次の人\r\n"

        def show_takes_change(expected, queue):
            change = os.path.join(online, "change_song.tmp")
            wait_for(lambda: os.path.exists(change), "change_song.tmp")
            with open(change, "rb") as f:
                line = f.read().decode("cp932").strip()
            if line != expected:
                fail("change request %r, not %r" % (line, expected))
            with open(os.path.join(online, "pr_list.db.tmp"), "wb") as f:
                f.write(queue.encode("cp932"))
            os.replace(os.path.join(online, "pr_list.db.tmp"), os.path.join(online, "pr_list.db"))
            os.remove(change)

        def queue_names():
            return driver.execute_script(
                "return [].map.call(document.querySelectorAll('main ol > li'),function(e){return e.innerText})")

        entries = driver.find_elements(By.CSS_SELECTOR, "main ol > li")
        # The page reloads itself while it follows: read it in one go.
        def main_text():
            return driver.execute_script("var m=document.querySelector('main');return m?m.innerText:''")

        entries[1].find_element(By.XPATH, ".//button[text()='先頭へ']").click()
        wait_for(lambda: driver.current_url.startswith(base + "/admin?c="), "the followed change")
        show_takes_change("2,0", playing + second + first)
        wait_for(lambda: "先頭へ移しました" in main_text(), "the change carried out")
        wait_for(lambda: len(queue_names()) == 2 and "次の人" in queue_names()[0], "the queue after the move")
        stays_under()
        shot("6c-operator-moved.png")
        driver.find_elements(By.CSS_SELECTOR, "main ol > li")[0].find_element(By.CSS_SELECTOR, "button.del").click()
        wait_for(lambda: "この予約を取り消しますか" in driver.page_source, "the question before a cancel")
        driver.find_element(By.XPATH, "//button[text()='取り消す']").click()
        wait_for(lambda: driver.current_url.startswith(base + "/admin?c="), "the followed cancel")
        show_takes_change("1,1", playing + first)
        wait_for(lambda: "取り消しました" in main_text(), "the cancel carried out")
        wait_for(lambda: len(queue_names()) == 1 and "テスト太郎" in queue_names()[0], "the queue after the cancel")
        stays_under()
        shot("6d-operator-cancelled.png")

        driver.find_element(By.XPATH, "//button[text()='ログアウト']").click()
        wait_for(lambda: "暗証番号" in driver.page_source, "the login page after logging out")
        stays_under()
        driver.get(base + "/admin")
        if "予約受付" in driver.page_source:
            fail("still logged in after ログアウト")
        print("OK", flush=True)
        return 0
    finally:
        if driver:
            driver.quit()
        if nginx:
            nginx.send_signal(signal.SIGTERM)
            nginx.wait(10)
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
