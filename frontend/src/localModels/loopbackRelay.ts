// Test support: a relay on this machine's loopback interface that records what the page sends to
// its setup concierge and answers as each test scripts it. A reply may be held back until the
// test lets it go, to look at the page while it waits.
import { createServer, type IncomingHttpHeaders } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingHttpHeaders;
  body: string;
}

export interface RelayReply {
  status: number;
  /** Sent as JSON unless it is a string, which is sent as it stands. */
  body?: unknown;
}

export interface LoopbackRelay {
  /** Where the relay answers, below a path as the real relay has one. */
  baseUrl: string;
  requests: RecordedRequest[];
  /** The reply to the next requests. */
  reply(next: RelayReply): void;
  /** Holds the next reply until `release` is called. */
  hold(): { release: () => void };
  close(): Promise<void>;
}

export async function startLoopbackRelay(first: RelayReply = { status: 200, body: { steps: [] } }): Promise<LoopbackRelay> {
  let current = first;
  let held: Promise<void> | null = null;
  const requests: RecordedRequest[] = [];

  const server = createServer((request, response) => {
    const pieces: Buffer[] = [];
    request.on('data', (piece: Buffer) => pieces.push(piece));
    request.on('end', async () => {
      requests.push({
        method: request.method ?? '',
        path: request.url ?? '',
        headers: request.headers,
        body: Buffer.concat(pieces).toString('utf8'),
      });
      if (held) await held;
      const { status, body } = current;
      const text = body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body);
      response.writeHead(status, { 'Content-Type': typeof body === 'string' ? 'text/plain' : 'application/json' });
      response.end(text);
    });
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const { port } = server.address() as AddressInfo;

  return {
    baseUrl: `http://127.0.0.1:${port}/production`,
    requests,
    reply(next) {
      current = next;
    },
    hold() {
      let release = () => {};
      held = new Promise<void>((done) => (release = done));
      return {
        release: () => {
          held = null;
          release();
        },
      };
    },
    close: () =>
      new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
