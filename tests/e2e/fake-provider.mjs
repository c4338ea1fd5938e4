// A loopback OpenAI-compatible chat service for the browser tests: answers are queued by the
// test (text, delay, failure status, streamed pieces and the pause between them), every request
// body is recorded, and an empty queue answers a plain default text.
import { once } from "node:events";
import { createServer } from "node:http";

export async function startFakeProvider() {
  const provider = { requests: [], answers: [], fallback: "Try `systemctl status nginx`." };
  provider.server = createServer(async (request, response) => {
    let body = "";
    for await (const chunk of request) body += chunk;
    const parsed = body ? JSON.parse(body) : null;
    provider.requests.push({ url: request.url, body: parsed });
    const answer = provider.answers.shift() ?? { text: provider.fallback };
    if (answer.delayMs) await new Promise((done) => setTimeout(done, answer.delayMs));
    if (answer.status) {
      response.writeHead(answer.status, { "content-type": "application/json" });
      response.end(JSON.stringify({ error: { message: answer.message ?? "fake failure" } }));
      return;
    }
    if (parsed?.stream) {
      response.writeHead(200, { "content-type": "text/event-stream" });
      for (const piece of answer.pieces ?? [answer.text]) {
        response.write(`data: ${JSON.stringify({ choices: [{ index: 0, delta: { content: piece } }] })}\n\n`);
        await new Promise((done) => setTimeout(done, answer.pieceDelayMs ?? 20));
      }
      response.end("data: [DONE]\n\n");
      return;
    }
    response.writeHead(200, { "content-type": "application/json" });
    response.end(JSON.stringify({ choices: [{ index: 0, message: { role: "assistant", content: answer.text } }] }));
  });
  provider.server.listen(0, "127.0.0.1");
  await once(provider.server, "listening");
  provider.baseUrl = `http://127.0.0.1:${provider.server.address().port}/v1`;
  provider.chatRequests = () => provider.requests.filter((entry) => entry.url.endsWith("/chat/completions"));
  return provider;
}

// Settings with one OpenAI-compatible profile at the fake service (no key needed).
export function providerSettings(baseUrl, autoDoc = {}) {
  return {
    autoDoc: {
      profiles: [{ id: "fake", name: "Fake model", provider: "openai_compatible", model: "fake-1", baseUrl, secretId: "" }],
      activeProfileId: "fake",
      defaultMode: "buffered",
      defaultSize: "standard",
      vaultFolder: "Runbooks",
      redact: true,
      ...autoDoc,
    },
  };
}
