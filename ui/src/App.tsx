import { HashRouter } from "react-router";

import { AppRoot } from "./components/shell/AppRoot";
import { TooltipProvider } from "./components/ui/tooltip";

export default function App() {
  return (
    <HashRouter>
      <TooltipProvider delayDuration={300}>
        <AppRoot />
      </TooltipProvider>
    </HashRouter>
  );
}
