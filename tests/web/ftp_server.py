"""A real FTP server for the tests (pyftpdlib), on 127.0.0.1.

Usage: ftp_server.py ROOT USER PASSWORD LOGFILE [PERMISSIONS]

Serves ROOT to USER with PASSWORD on a free port of 127.0.0.1, prints "PORT <n>" on its first
line, and logs every command and reply to LOGFILE. PERMISSIONS are pyftpdlib's letters
(default "elradfmwMT": everything; "elr" only reads).
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root, user, password, logfile = sys.argv[1:5]
    perm = sys.argv[5] if len(sys.argv) > 5 else "elradfmwMT"
    logging.basicConfig(filename=logfile, level=logging.DEBUG)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=perm)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # answer a wrong password at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
