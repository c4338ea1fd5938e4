import { describe, expect, it } from "vitest";

import { describeError } from "../../src/lib/describeError";

describe("describeError", () => {
  it.each([
    ["ssh: connect to host x port 22: Connection refused", "Couldn't reach the host.", "Check the address and port, and that the service is running."],
    ["Could Not Connect to server", "Couldn't reach the host.", "Check the address and port, and that the service is running."],
    ["operation timed out", "The connection timed out.", "The host may be offline or behind a firewall. Check network reachability."],
    // first matching row wins: timeout comes before auth
    ["auth timeout", "The connection timed out.", "The host may be offline or behind a firewall. Check network reachability."],
    ["Permission denied (publickey)", "Authentication failed.", "Check the username, key, or password for this connection."],
    ["error: no such context prod", "Couldn't load the cluster.", "Check the kubeconfig path and that the selected context exists."],
    ["vault is locked", "The vault is locked or unavailable.", "Unlock the vault and try again."],
    ["decryption failed (wrong key or tampered data)", "The vault is locked or unavailable.", "Unlock the vault and try again."],
    ["Provider returned 429 Too Many Requests", "The AI provider request failed.", "429 Too Many Requests"],
    ["provider returned   ", "The AI provider request failed.", "Check the model and API key in Settings → AI & Runbooks."],
    // only a leading "provider returned" is removed
    ["missing API key; provider returned nothing", "The AI provider request failed.", "missing API key; provider returned nothing"],
    ["unknown model x", "The AI provider request failed.", "unknown model x"],
  ])("%s", (text, message, hint) => {
    expect(describeError(text)).toEqual({ message, hint });
  });

  it("passes other texts through and names an empty error", () => {
    expect(describeError(new Error("disk full"))).toEqual({ message: "disk full" });
    expect(describeError("")).toEqual({ message: "An unexpected error occurred." });
    expect(describeError(undefined)).toEqual({ message: "An unexpected error occurred." });
  });
});
