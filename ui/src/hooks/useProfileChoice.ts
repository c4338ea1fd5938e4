import { useState } from "react";
import { chosenProfileId } from "../lib/profiles";
import type { AppSettings } from "../lib/settings";

// The profile a view asks with: the workspace's default until the user picks another in that view.
export function useProfileChoice(autoDoc: AppSettings["autoDoc"]) {
  const [picked, setPicked] = useState<string | null>(null);
  return [chosenProfileId(autoDoc, picked), setPicked] as const;
}
