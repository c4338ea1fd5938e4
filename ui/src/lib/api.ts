// Every back-end command the page uses, one method each, with its argument keys. Outside the
// desktop shell (a plain browser, for interface work) the methods answer from preview.ts
// without calling anything.
import { isDesktopShell } from "./bridge";
import { makeDesktopBridge, type ApiBridge } from "./desktopBridge";
import { preview } from "./preview";

export type { ApiBridge };

export const apiBridge: ApiBridge = isDesktopShell ? makeDesktopBridge() : preview();
