/*
 * Builds the script injected into the app's page that connects it to the program through a WebKit
 * message handler. The script posts [key, name, argsText] on the handler and reads each reply as a
 * one-character status, '+' for success, followed by JSON. It dispatches the program's events to
 * listeners, waiting up to five seconds for any promise a listener returns, and turns mouse-downs
 * on drag regions into window commands. It does nothing outside the top frame and publishes
 * invoke, listen, deliver and deliverAll under a frozen, non-configurable global.
 */
#include "desktop/bridge_script.hpp"

#include "common/crypto/random.hpp"
#include "common/encoding/hex.hpp"

namespace tessak::desktop {
namespace {

// Runs in the page's own world before its scripts, so everything it relies on is captured
// here, and it exports only frozen functions. The key never leaves this closure.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const channel = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.@HANDLER@;
  if (!channel || window.top !== window) return;
  const key = "@KEY@";
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const freeze = Object.freeze;
  const PromiseCtor = Promise;
  const allSettled = Promise.allSettled.bind(Promise);
  const listeners = new Map();

  const toText = (error) =>
    typeof error === "string" ? error : String((error && error.message) || error);

  function invoke(name, args) {
    if (typeof name !== "string") return PromiseCtor.reject("command name must be a string");
    let argsText;
    try {
      argsText = args === undefined || args === null ? "{}" : stringify(args);
    } catch (error) {
      return PromiseCtor.reject(toText(error));
    }
    return new PromiseCtor((resolve, reject) => {
      post([key, name, argsText]).then((reply) => {
        let value;
        try {
          value = parse(reply.slice(1));
        } catch (error) {
          reject(toText(error));
          return;
        }
        if (reply[0] === "+") resolve(value);
        else reject(typeof value === "string" ? value : stringify(value));
      }, (error) => reject(toText(error)));
    });
  }

  function listen(name, handler) {
    if (typeof handler !== "function") throw new TypeError("handler must be a function");
    let entries = listeners.get(name);
    if (!entries) {
      entries = new Set();
      listeners.set(name, entries);
    }
    const entry = { handler };
    entries.add(entry);
    return freeze(() => {
      entries.delete(entry);
    });
  }

  // A listener may answer a promise: the event counts as taken in once it settles, which is
  // how the terminal tells the program to slow a flooding session down.
  function dispatch(name, payload, pending) {
    const entries = listeners.get(name);
    if (!entries || entries.size === 0) return;
    for (const entry of [...entries]) {
      try {
        const answer = entry.handler(payload);
        if (answer && typeof answer.then === "function") pending.push(answer);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  }

  const settle = (pending) => {
    if (pending.length === 0) return null;
    // Never hold the program back for a listener that forgot to settle.
    const limit = new PromiseCtor((done) => setTimeout(done, 5000));
    return PromiseCtor.race([allSettled(pending), limit]).then(() => null);
  };

  function deliver(name, payloadText) {
    const pending = [];
    dispatch(name, parse(payloadText), pending);
    return settle(pending);
  }

  // One turn's events: [[name, payload], ...], each dispatched on its own, in order. An entry
  // [name, payload, length] had its payload's data text sent beside the JSON: the next
  // `length` characters of `text`, which holds the data texts of the whole batch in order.
  function deliverAll(batchText, text) {
    const pending = [];
    let at = 0;
    for (const entry of parse(batchText)) {
      const payload = entry[1];
      if (entry.length > 2) {
        const end = at + entry[2];
        payload.data = at === 0 && end === text.length ? text : text.slice(at, end);
        at = end;
      }
      dispatch(entry[0], payload, pending);
    }
    return settle(pending);
  }

  // Areas marked "drag-region" move the window; "no-drag" inside them opts out.
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const region = event.target.closest(".drag-region");
    if (!region) return;
    const exempt = event.target.closest(".no-drag");
    if (exempt && region.contains(exempt)) return;
    event.preventDefault();
    const action = event.detail === 2 ? "toggle_maximize" : "start_dragging";
    invoke("plugin:window|" + action).catch(() => {});
  }, true);

  Object.defineProperty(window, "@GLOBAL@", {
    value: freeze({
      invoke: freeze(invoke),
      listen: freeze(listen),
      deliver: freeze(deliver),
      deliverAll: freeze(deliverAll),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the placeholder
  // cannot loop.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string bridge_script(std::string_view key) {
  // A fresh copy of the template is filled on each call, so each key produces its own script.
  std::string script(kScript);
  // Without a message handler under this name the script returns early, and the global is never
  // defined.
  replace_all(script, "@HANDLER@", kBridgeHandlerName);
  replace_all(script, "@GLOBAL@", kBridgeGlobal);
  // The key is pasted inside a double-quoted script string, so it must hold no quote or backslash;
  // the hexadecimal digits from generate_bridge_key meet that.
  replace_all(script, "@KEY@", key);
  return script;
}

// 32 random bytes give a 64-digit hexadecimal key.
std::string generate_bridge_key() { return encode_hex(os_random_secret(32).view()); }

}  // namespace tessak::desktop
