// The entry holds only what the first screen draws: the loading card and the stylesheet. The rest
// of the app comes in a chunk of its own, run once the card is on screen: running it earlier would
// hold back the card's first frame.
import { render } from "preact";

import "./styles/app.css";
import { hostPainting, platformTag } from "./host/mode";
import { LoadingCard } from "./views/LoadingCard";

document.documentElement.dataset.platform = platformTag(navigator.platform ?? "");
if (hostPainting) document.documentElement.dataset.painting = hostPainting;
const root = document.getElementById("root")!;
render(<LoadingCard />, root);

let started = false;
const start = () => {
  if (started) return;
  started = true;
  import("./boot").then(
    (app) => app.boot(root),
    (failure: unknown) => {
      // The chunk is embedded in the app, so this is a damaged build.
      console.error("the app failed to load", failure);
    },
  );
};
// After the frame that shows the card; a window that is not drawn (started hidden) gets no
// frames, so a timer starts the app as well.
requestAnimationFrame(() => setTimeout(start, 0));
setTimeout(start, 200);
