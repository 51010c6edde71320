"""A Jira site on loopback for whole-application tests: the three REST calls the page makes
(who am I, the project list, a new issue), each request kept with its headers and body."""
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ACCOUNT_ID = "acc-e2e-7"
PROJECTS = [
    {"id": "10", "key": "WEB", "name": "Website", "projectTypeKey": "software",
     "avatarUrls": {"48x48": "http://127.0.0.1/avatar.png"}, "issueTypes": []},
    {"id": "11", "key": "KAN", "name": "Kanban", "projectTypeKey": "software",
     "avatarUrls": {"48x48": "http://127.0.0.1/avatar.png"}, "issueTypes": []},
]


class FakeJira:
    """Serves on 127.0.0.1 on a free port; `url` is the site address to type into the panel."""

    def __init__(self):
        self.requests = []
        self.issue_number = 41
        site = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def record(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length).decode() if length else ""
                site.requests.append({"method": self.command, "path": self.path,
                                      "headers": dict(self.headers.items()), "body": body})

            def do_GET(self):
                self.record()
                if self.path == "/rest/api/3/myself":
                    self.answer(200, {"accountId": ACCOUNT_ID, "displayName": "E2E"})
                elif self.path.startswith("/rest/api/3/project/search"):
                    self.answer(200, {"values": PROJECTS, "total": len(PROJECTS)})
                else:
                    self.answer(404, {"errorMessages": ["No such resource"], "errors": {}})

            def do_POST(self):
                self.record()
                if self.path != "/rest/api/3/issue":
                    self.answer(404, {"errorMessages": ["No such resource"], "errors": {}})
                    return
                site.issue_number += 1
                key = json.loads(site.requests[-1]["body"])["fields"]["project"]["key"]
                self.answer(201, {"id": "100", "key": f"{key}-{site.issue_number}",
                                  "self": f"{site.url}/rest/api/3/issue/100"})

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
