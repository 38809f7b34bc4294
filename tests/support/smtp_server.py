#!/usr/bin/python3
"""The mail server of the tests: a real SMTP server on the loopback address.

It speaks STARTTLS (or TLS from the start, or neither) with a self-signed
certificate made in its folder at start (DIR/cert.pem is also the authority
the client must trust), may require AUTH, answers 4xx or 5xx for chosen
recipients, and may go away after a number of messages. Each message it
accepts is kept in DIR as NNNN.eml (as received), NNNN.json (the envelope,
the headers decoded, the processes' command lines at that moment) and its
attachments as NNNN-FILENAME; DIR/connections counts the connections that
began a message.

  smtp_server.py DIR [--mode starttls|smtps|plain] [--user U --password-file F]
                 [--tempfail ADDR=N]... [--permfail ADDR]... [--stop-after N]

It prints the port on standard output once it listens, and runs until killed.
"""
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-keyout", key, "-out", cert, "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def command_lines():
    lines = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                lines.append(f.read().replace(b"\0", b" ").decode("utf-8", "replace"))
        except OSError:
            pass
    return lines


def write_atomically(path, data):
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.rename(path + ".part", path)


class Handler:
    def __init__(self, args):
        self.folder = args.folder
        self.tempfail = {}
        for item in args.tempfail:
            address, count = item.rsplit("=", 1)
            self.tempfail[address.lower()] = int(count)
        self.permfail = {a.lower() for a in args.permfail}
        self.stop_after = args.stop_after
        self.accepted = 0
        self.peers = set()

    async def handle_MAIL(self, server, session, envelope, address, options):
        if self.stop_after is not None and self.accepted >= self.stop_after:
            os._exit(0)  # gone mid-batch, without a word
        envelope.mail_from = address
        # One TCP connection is one client address and port, STARTTLS or not.
        self.peers.add(tuple(session.peer))
        write_atomically(os.path.join(self.folder, "connections"), str(len(self.peers)).encode())
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, options):
        a = address.lower()
        if self.tempfail.get(a, 0) > 0:
            self.tempfail[a] -= 1
            return "451 4.3.0 Mailbox busy, try again later"
        if a in self.permfail:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.accepted += 1
        stem = os.path.join(self.folder, "%04d" % self.accepted)
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        attachments = []
        for part in message.iter_attachments():
            name = part.get_filename()
            payload = part.get_payload(decode=True)
            saved = "%04d-%s" % (self.accepted, os.path.basename(name or "attachment"))
            write_atomically(os.path.join(self.folder, saved), payload)
            attachments.append({"filename": name, "content_type": part.get_content_type(),
                                "saved": saved})
        body = message.get_body(preferencelist=("plain",))
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "authenticated": bool(session.authenticated),
            "subject": str(message["Subject"]),
            "from": str(message["From"]),
            "to": str(message["To"]),
            "date": str(message["Date"]),
            "message_id": str(message["Message-ID"]),
            "raw_subject": email.message_from_bytes(raw)["Subject"],
            "body": body.get_content() if body is not None else "",
            "attachments": attachments,
            "processes": command_lines(),
        }
        write_atomically(stem + ".eml", raw)
        write_atomically(stem + ".json", json.dumps(record, ensure_ascii=False).encode("utf-8"))
        return "250 2.0.0 Ok: queued as %04d" % self.accepted


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--mode", choices=["starttls", "smtps", "plain"], default="starttls")
    parser.add_argument("--user")
    parser.add_argument("--password-file")
    parser.add_argument("--tempfail", action="append", default=[])
    parser.add_argument("--permfail", action="append", default=[])
    parser.add_argument("--stop-after", type=int)
    args = parser.parse_args()

    context = make_certificate(args.folder)  # also for plain: the client may name its CA
    password = None
    if args.user:
        with open(args.password_file, "rb") as f:
            password = f.read().splitlines()[0]

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == password)
        return AuthResult(success=ok, handled=False)

    import warnings
    warnings.filterwarnings("ignore", message=".*login_data is deprecated.*")

    handler = Handler(args)

    def factory():
        kwargs = dict(hostname="localhost", timeout=60)
        if args.mode == "starttls":
            kwargs.update(tls_context=context, require_starttls=True)
        if args.user:
            # With TLS from the start the server's own check of STARTTLS does not
            # apply; the connection is encrypted all the same.
            kwargs.update(authenticator=authenticator, auth_required=True,
                          auth_require_tls=args.mode == "starttls")
        return SMTP(handler, **kwargs)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.mode == "smtps" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
