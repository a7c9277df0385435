#!/usr/bin/python3
"""The reservation page behind Debian's own nginx, as a venue runs it: two rooms on one nginx
(/room1/ and /room2/, each a `vemo web` of its own application folder, proxy_pass stripping the
prefix), Debian's /etc/nginx/proxy_params as they stand (Host $host without the port,
X-Forwarded-For, X-Forwarded-Proto), room2 over https with a self-signed certificate made here
with openssl, room1 once more with proxy_pass keeping the prefix, and a third room at / of its
own server.

Phones are connections to nginx from addresses of their own in 127.0.0.0/8: through the proxy the
page tells them apart (limits per guest and per address, the PIN's back-off), a phone's own
X-Forwarded-For changes nothing, every link, redirect and cookie carries the room's prefix, and
Host and Origin are checked against the public address.

usage: proxy_test.py VEMO      exit 0 ok, 1 failed, 77 cannot run here (no nginx or openssl)
"""
import http.client
import os
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIP = 77
NGINX = "/usr/sbin/nginx"
PROXY_PARAMS = "/etc/nginx/proxy_params"
PIN = "2468013579"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def start_nginx(work, servers):
    """Debian's nginx in the foreground with its own prefix, temp folders and log in work/nginx,
    serving the given server blocks."""
    os.makedirs(os.path.join(work, "nginx", "logs"))
    conf = os.path.join(work, "nginx", "nginx.conf")
    with open(conf, "w") as f:
        f.write("""
daemon off;
worker_processes 1;
pid {w}/nginx/nginx.pid;
error_log {w}/nginx/logs/error.log warn;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    client_body_temp_path {w}/nginx/body;
    proxy_temp_path {w}/nginx/proxy;
    fastcgi_temp_path {w}/nginx/fastcgi;
    uwsgi_temp_path {w}/nginx/uwsgi;
    scgi_temp_path {w}/nginx/scgi;
""".format(w=work) + servers + "}\n")
    return subprocess.Popen([NGINX, "-p", os.path.join(work, "nginx"), "-c", conf,
                             "-e", os.path.join(work, "nginx", "logs", "error.log")])


class Phone:
    """A phone: its own source address, its own cookies."""

    def __init__(self, port, source, tls=False):
        self.port, self.source, self.tls = port, source, tls
        self.cookies = {}
        self.cookie_paths = {}

    def request(self, method, path, fields=None, headers=None):
        if self.tls:
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            conn = http.client.HTTPSConnection("127.0.0.1", self.port, timeout=10, source_address=(self.source, 0),
                                               context=context)
        else:
            conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10, source_address=(self.source, 0))
        h = dict(headers or {})
        if self.cookies:
            h["Cookie"] = "; ".join("%s=%s" % kv for kv in self.cookies.items())
        body = None
        if fields is not None:
            body = urllib.parse.urlencode(fields)
            h["Content-Type"] = "application/x-www-form-urlencoded"
        try:
            conn.request(method, path, body=body, headers=h)
            r = conn.getresponse()
            text = r.read().decode("utf-8", "replace")
            for name, value in r.getheaders():
                if name.lower() == "set-cookie":
                    pair = value.split(";")[0]
                    k, v = pair.split("=", 1)
                    self.cookies[k] = v
                    path_attr = re.search(r"Path=([^;]*)", value)
                    self.cookie_paths[k] = path_attr.group(1) if path_attr else ""
            return r.status, dict((k.lower(), v) for k, v in r.getheaders()), text
        finally:
            conn.close()

    def reserve(self, prefix, number, name, origin, headers=None):
        """Opens the song's form as a browser does and sends it: (status, location, page)."""
        status, _, page = self.request("GET", "%sreserve?n=%d" % (prefix, number))
        if status != 200:
            return status, "", page
        key = re.search(r'name="k" value="([0-9a-f]*)"', page)
        fields = {"t": self.cookies.get("vemo_t", ""), "k": key.group(1) if key else "", "n": str(number),
                  "name": name}
        h = {"Origin": origin}
        h.update(headers or {})
        status, head, page = self.request("POST", prefix + "reserve", fields, h)
        return status, head.get("location", ""), page


def write_home(home, listen_port, public_url, proxy):
    for folder, names in {"01_アニメ": ["【Anime】[100001]オープニング.mp4", "【Anime】[100002]エンディング.mp4",
                                      "【Anime】[100003]夏の歌.mp4", "【Anime】[100004]冬の歌.mp4"]}.items():
        os.makedirs(os.path.join(home, "movies", folder))
        for name in names:
            open(os.path.join(home, "movies", folder, name), "wb").close()
    os.makedirs(os.path.join(home, "system"))
    open(os.path.join(home, "system", "setlist.txt"), "wb").close()
    with open(os.path.join(home, "system", "web.ini"), "w") as f:
        f.write("listen=127.0.0.1:%d\npin=%s\nmax_per_client=2\nmax_per_address=3\n"
                "trusted_proxies=%s\npublic_url=%s\n" % (listen_port, PIN, proxy, public_url))


def main():
    vemo = sys.argv[1]
    if not os.path.exists(NGINX) or not os.path.exists(PROXY_PARAMS) or not shutil.which("openssl"):
        print("nginx (Debian's package nginx) or openssl is not installed")
        return SKIP
    work = tempfile.mkdtemp(prefix="vemo-proxy-")
    os.chmod(work, 0o755)
    processes = []
    try:
        http_port, https_port, keep_port = free_port(), free_port(), free_port()
        page1, page2, page3 = free_port(), free_port(), free_port()
        home1, home2, home3 = os.path.join(work, "room1"), os.path.join(work, "room2"), os.path.join(work, "room3")
        write_home(home1, page1, "http://127.0.0.1:%d/room1/" % http_port, "127.0.0.1")
        write_home(home2, page2, "https://127.0.0.1:%d/room2/" % https_port, "127.0.0.1")
        write_home(home3, page3, "http://127.0.0.1:%d/" % keep_port, "127.0.0.1")
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                        "/CN=127.0.0.1", "-keyout", key, "-out", cert], check=True, capture_output=True)
        servers = """
    server {{
        listen 127.0.0.1:{http};
        location /room1/ {{ proxy_pass http://127.0.0.1:{p1}/; include {params}; }}
        location /room2/ {{ proxy_pass http://127.0.0.1:{p2}/; include {params}; }}
    }}
    server {{
        listen 127.0.0.1:{https} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        location /room2/ {{ proxy_pass http://127.0.0.1:{p2}/; include {params}; }}
    }}
    server {{
        listen 127.0.0.1:{keep};
        location /room1/ {{ proxy_pass http://127.0.0.1:{p1}; include {params}; }}
        location / {{ proxy_pass http://127.0.0.1:{p3}/; include {params}; }}
    }}
""".format(http=http_port, https=https_port, keep=keep_port, p1=page1, p2=page2, p3=page3, params=PROXY_PARAMS,
           cert=cert, key=key)
        outputs = {}
        for name, home in (("room1", home1), ("room2", home2), ("room3", home3)):
            out = open(os.path.join(work, name + ".out"), "w+")
            outputs[name] = out
            processes.append(subprocess.Popen([vemo, "--home", home, "web"], stdout=out, stderr=subprocess.STDOUT))
        processes.append(start_nginx(work, servers))
        for port in (page1, page2, page3, http_port, https_port, keep_port):
            if not wait_port(port):
                print("FAIL a server did not start on", port)
                return 1
        room1_origin = "http://127.0.0.1:%d" % http_port
        room2_origin = "https://127.0.0.1:%d" % https_port

        # The printed address (and the QR code drawn from it) is the public one.
        time.sleep(0.3)
        outputs["room1"].seek(0)
        printed = outputs["room1"].read()
        check("  %s/room1/\n" % room1_origin in printed, "vemo web prints the public address with the room's prefix")
        check("%s/room1/admin" % room1_origin in printed, "the operator page's printed address is the public one")
        # The printed one-time link works as printed and logs in under the room's prefix.
        link = re.search(re.escape(room1_origin) + r"(/room1/admin/key\?k=[0-9a-f]+)", printed)
        keyed = Phone(http_port, "127.0.0.7")
        status, head, _ = keyed.request("GET", link.group(1)) if link else (0, {}, "")
        check(status == 303 and head.get("location") == "/room1/admin" and
              keyed.cookie_paths.get("vemo_admin") == "/room1/admin",
              "the one-time link through nginx: %d %s %r" % (status, head.get("location"), keyed.cookie_paths))

        # Links, redirects and cookies carry the prefix.
        phone = Phone(http_port, "127.0.0.2")
        status, head, page = phone.request("GET", "/room1/")
        check(status == 200, "the start page through nginx: %d" % status)
        check('href="/room1/queue"' in page and 'href="/queue"' not in page, "the page's links carry /room1/")
        check(phone.cookie_paths.get("vemo_t") == "/room1/", "the phone's cookie is the room's: %r" % phone.cookie_paths)
        # Without an icon of its own a browser asks for /favicon.ico at the site's top, outside the room.
        status, head, icon = phone.request("GET", "/room1/icon.svg")
        check('<link rel="icon" href="/room1/icon.svg">' in page and status == 200 and
              head.get("content-type") == "image/svg+xml" and "<svg" in icon, "the page's icon is the room's: %d" % status)
        status, _, page = phone.request("GET", "/room1/queue")
        check(status == 200 and 'src="/room1/app.js"' in page, "the queue's script is loaded under the prefix")
        status, _, script = phone.request("GET", "/room1/app.js")
        check(status == 200 and "fetch('/room1/queue" in script, "the script refreshes the room's own queue")
        status, location, page = phone.reserve("/room1/", 100001, "ゆき", room1_origin)
        check(status == 303 and location.startswith("/room1/status?id="),
              "a reservation through nginx is taken: %d %s" % (status, location))
        status, _, page = phone.request("GET", location)
        check(status == 200 and "ゆき" in page, "its status page under the prefix")
        status, _, page = Phone(keep_port, "127.0.0.2").request("GET", "/room1/queue")
        check(status == 200, "a proxy that keeps the prefix reaches the same pages: %d" % status)

        # Host and Origin against the public address.
        status, _, _ = phone.reserve("/room1/", 100002, "ゆき", "http://evil.example")
        check(status == 403, "a post from another origin is refused: %d" % status)
        status, _, _ = phone.request("GET", "/room1/", headers={"Host": "evil.example"})
        check(status == 421, "a name the page is not served under is refused through the proxy: %d" % status)
        status, _, _ = phone.request("GET", "/room1/", headers={"X-Forwarded-Host": "evil.example"})
        check(status == 421, "a forwarded host that is not the page's is refused: %d" % status)

        # Per guest, then per real address: a phone's own X-Forwarded-For changes neither.
        status, _, _ = phone.reserve("/room1/", 100002, "ゆき", room1_origin)
        check(status == 303, "the guest's second song: %d" % status)
        status, _, page = phone.reserve("/room1/", 100003, "ゆき", room1_origin, {"X-Forwarded-For": "127.0.0.99"})
        check(status == 409, "the guest's third song is refused (max_per_client=2): %d" % status)
        guests = [Phone(http_port, "127.0.0.3") for _ in range(4)]
        results = [g.reserve("/room1/", 100001 + i, "客%d" % i, room1_origin,
                             {"X-Forwarded-For": "127.0.%d.7" % (i + 10)})[0] for i, g in enumerate(guests)]
        check(results == [303, 303, 303, 409], "three guests of one address, the fourth refused: %r" % results)
        status, _, _ = Phone(http_port, "127.0.0.4").reserve("/room1/", 100004, "別", room1_origin)
        check(status == 303, "a phone of another address still reserves: %d" % status)

        # The PIN's back-off belongs to the address that guessed.
        guesser = Phone(http_port, "127.0.0.5")
        guesser.request("GET", "/room1/admin")
        status, _, _ = guesser.request("POST", "/room1/admin/login", {"t": guesser.cookies["vemo_t"], "pin": "1"},
                                       {"Origin": room1_origin})
        check(status == 403, "a wrong PIN: %d" % status)
        status, _, _ = guesser.request("POST", "/room1/admin/login", {"t": guesser.cookies["vemo_t"], "pin": "2"},
                                       {"Origin": room1_origin})
        check(status == 429, "the guesser waits: %d" % status)
        operator = Phone(http_port, "127.0.0.6")
        operator.request("GET", "/room1/admin")
        status, head, _ = operator.request("POST", "/room1/admin/login", {"t": operator.cookies["vemo_t"], "pin": PIN},
                                           {"Origin": room1_origin, "X-Forwarded-For": "127.0.0.5"})
        check(status == 303 and head.get("location") == "/room1/admin",
              "the operator's right PIN gets in at once: %d %s" % (status, head.get("location")))
        check(operator.cookie_paths.get("vemo_admin") == "/room1/admin", "the session cookie is the room's operator page")
        status, _, page = operator.request("GET", "/room1/admin")
        check(status == 200 and 'action="/room1/admin/open"' in page, "the operator page under the prefix")

        # The second room over https: its own show, its own origin.
        guest2 = Phone(https_port, "127.0.0.2", tls=True)
        status, location, _ = guest2.reserve("/room2/", 100003, "はる", room2_origin)
        check(status == 303 and location.startswith("/room2/status?id="),
              "room2 over https takes a reservation: %d %s" % (status, location))
        status, _, _ = guest2.reserve("/room2/", 100004, "はる", room1_origin)
        check(status == 403, "room2 refuses room1's origin: %d" % status)
        status, _, page = guest2.request("GET", "/room2/queue")
        check(status == 200, "room2's queue")

        # One room at the proxy's top, without a prefix.
        guest3 = Phone(keep_port, "127.0.0.2")
        status, location, _ = guest3.reserve("/", 100001, "なつ", "http://127.0.0.1:%d" % keep_port)
        check(status == 303 and location.startswith("/status?id="),
              "a room served at / takes a reservation: %d %s" % (status, location))
    finally:
        for p in reversed(processes):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if not os.environ.get("VEMO_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept", work)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
