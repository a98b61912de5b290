"""A loopback FTP server for the update checker's tests.

Serves one folder to anonymous users and to one user with a password, binds
127.0.0.1 on a free port and prints that port on its first line of output.
With --rate the data connections send at most that many bytes per second.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--user", default="kelvora")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--rate", type=int, default=0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    # A refused login answers at once, so that the test of one stays short.
    Handler.auth_failed_timeout = 0.1
    if args.rate > 0:
        class Throttled(ThrottledDTPHandler):
            pass

        Throttled.write_limit = args.rate
        Handler.dtp_handler = Throttled

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
