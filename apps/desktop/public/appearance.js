// Runs before the first paint (a plain script in the head): the stored 外观, else the desktop's
// preference, picks the stylesheet's token set. The app's own module takes over once loaded; this
// keeps the same rule and the same colours as src/workbench/settings/appearance.ts.
(function () {
  var stored = "";
  try {
    stored = localStorage.getItem("corvane.appearance") || "";
  } catch (e) {
    // Storage turned off: follow the desktop.
  }
  var dark = stored === "dark" || (stored !== "light" && matchMedia("(prefers-color-scheme: dark)").matches);
  document.documentElement.dataset.theme = dark ? "dark" : "light";
  var meta = document.querySelector('meta[name="theme-color"]');
  if (meta) meta.setAttribute("content", dark ? "#161514" : "#fcfaf8");
})();
