#!/usr/bin/python3
"""A mail server for the tests: listens on 127.0.0.1 and 127.0.0.2 with STARTTLS on one port and implicit TLS on another, asks for a
login, and writes each delivered message into a folder: NNNNNN.eml (the data as received) and NNNNNN.json (the sender,
the recipients and the login of the envelope). Prints "ready STARTTLS_PORT TLS_PORT" when it listens.

Usage: smtp_server.py FOLDER CERTIFICATE KEY USER PASSWORD
"""
import asyncio
import itertools
import json
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.numbers = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, options):
        # An address of the local part "refuse" is refused, so that tests can see a rejected recipient.
        if address.split("@")[0].lower() == "refuse":
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        name = "%06d" % next(self.numbers)
        data = envelope.original_content
        with open(os.path.join(self.folder, name + ".eml.part"), "wb") as file:
            file.write(data)
        with open(os.path.join(self.folder, name + ".json.part"), "w") as file:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "login": session.auth_data.decode() if isinstance(session.auth_data, bytes)
                       else session.auth_data}, file)
        os.rename(os.path.join(self.folder, name + ".eml.part"), os.path.join(self.folder, name + ".eml"))
        os.rename(os.path.join(self.folder, name + ".json.part"), os.path.join(self.folder, name + ".json"))
        return "250 2.0.0 Accepted"


def main():
    folder, certificate, key, user, password = sys.argv[1:6]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(certificate, key)

    def authenticate(server, session, envelope, mechanism, data):
        if isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password:
            return AuthResult(success=True, auth_data=data.login.decode())
        return AuthResult(success=False, handled=False)

    store = Store(folder)
    loop = asyncio.new_event_loop()

    def plain_factory():
        return SMTP(store, tls_context=context, require_starttls=True, authenticator=authenticate,
                    auth_required=False, auth_require_tls=True, data_size_limit=None, hostname="localhost")

    def tls_factory():
        return SMTP(store, authenticator=authenticate, auth_required=False, auth_require_tls=False,
                    data_size_limit=None, hostname="localhost")

    # The second address reaches the same server under a name that its certificate does not hold.
    hosts = ["127.0.0.1", "127.0.0.2"]
    for attempt in range(5):
        starttls_port, tls_port = free_port(), free_port()
        try:
            servers = [loop.run_until_complete(loop.create_server(plain_factory, hosts, starttls_port)),
                       loop.run_until_complete(loop.create_server(tls_factory, hosts, tls_port, ssl=context))]
            break
        except OSError:
            continue
    else:
        sys.exit("no free ports")
    print("ready", starttls_port, tls_port, flush=True)
    try:
        loop.run_forever()
    finally:
        for server in servers:
            server.close()


if __name__ == "__main__":
    main()
