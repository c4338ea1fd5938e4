// The page's only road to the back end: call a command, listen to an event. Everything goes
// through the object that the desktop program injects before any page script runs.

type Unlisten = () => void;

interface DesktopBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(name: string, handler: (payload: unknown) => void): Unlisten;
}

declare global {
  interface Window {
    __TESSAK__?: DesktopBridge;
  }
}

// Decided once, at load: the page is inside the desktop shell when the bridge is present.
const bridge: DesktopBridge | undefined = window.__TESSAK__;

export const isDesktopShell = bridge !== undefined;

const outsideShell = "Not running in the Tessak desktop app";

// Resolves with the command's JSON result; rejects with the back end's error text.
export function invokeCommand<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  if (!bridge) return Promise.reject(outsideShell);
  return bridge.invoke(name, args) as Promise<T>;
}

// The handler receives the event's payload only. Resolves with the unsubscribe function.
export function listenEvent<T = unknown>(name: string, handler: (payload: T) => void): Promise<Unlisten> {
  if (!bridge) return Promise.resolve(() => {});
  return Promise.resolve(bridge.listen(name, handler as (payload: unknown) => void));
}
