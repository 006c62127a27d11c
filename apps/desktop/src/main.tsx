import { render } from "preact";

import "./styles/app.css";
import { platformTag } from "./host/mode";
import { App } from "./views/App";

document.documentElement.dataset.platform = platformTag(navigator.platform ?? "");
render(<App />, document.getElementById("root")!);
