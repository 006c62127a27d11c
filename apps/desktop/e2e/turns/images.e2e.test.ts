// Images through the real desktop app and the real engine: a PNG pasted and a JPEG dropped from a
// file manager reach the local service's built-in model, which names each one's bytes and pixels as
// its own header reader found them; a model without image input refuses to send. The images are
// made by the web view's own encoders (a canvas), so they are real files of their formats. Files
// are also dropped as a file manager drops them: onto the real window, through X's drag and drop.
import { spawnSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { checkAccessibility } from "../support/axe";
import { engineMessageParts, engineOf, engineSessionIds } from "../support/engine-probe";
import { type AppSession, appBinary, screenshotBothWidths, screenshotThemes } from "../support/harness";
import { click, texts } from "../workbench/page";
import type { LocalService } from "../workbench/service";
import { count, idle, lastReply, newConversation, typeInComposer, startSignedIn, until } from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

beforeAll(async () => {
  ({ service, app, workspace } = await startSignedIn("images@example.com"));
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

async function chooseModel(id: string): Promise<void> {
  // Right after sign-in the engine dot can show before the composer and its model chip are drawn.
  await until(app, async () => (await count(app, "button[title='选择模型']")) === 1, "the model chip");
  await click(app.driver, "button[title='选择模型']");
  await until(
    app,
    async () => (await count(app, `.model-row[data-model-id='${id}']`)) === 1,
    "the model's row",
  );
  await click(app.driver, `.model-row[data-model-id='${id}']`);
  await until(app, async () => (await count(app, ".picker")) === 0, "the picker to close");
}

const DRAW = `const canvas = document.createElement("canvas");
     canvas.width = width;
     canvas.height = height;
     const g = canvas.getContext("2d");
     g.fillStyle = "#3b6ea5";
     g.fillRect(0, 0, width, height);
     g.fillStyle = "#f2c14e";
     g.beginPath();
     g.arc(width / 2, height / 2, Math.min(width, height) / 3, 0, Math.PI * 2);
     g.fill();`;

/**
 * Draws a picture of `width`×`height` into a canvas, encodes it as `type` and pastes it into the
 * composer's text area. Returns the file's byte size.
 */
function pasteImage(type: string, name: string, width: number, height: number) {
  return app.driver.executeAsyncScript<number>(
    `const [type, name, width, height, done] = arguments;
     ${DRAW}
     canvas.toBlob((blob) => {
       const file = new File([blob], name, { type });
       const data = new DataTransfer();
       data.items.add(file);
       const area = document.querySelector("[data-testid=composer-input]");
       area.focus();
       area.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
       done(file.size);
     }, type, 0.9);`,
    type,
    name,
    width,
    height,
  );
}

/** The same picture as a file at `path`, for a file manager to drop. Returns its bytes. */
async function imageFile(path: string, type: string, width: number, height: number): Promise<Buffer> {
  const base64 = await app.driver.executeAsyncScript<string>(
    `const [type, width, height, done] = arguments;
     ${DRAW}
     done(canvas.toDataURL(type, 0.9).split(",")[1]);`,
    type,
    width,
    height,
  );
  const bytes = Buffer.from(base64, "base64");
  writeFileSync(path, bytes);
  return bytes;
}

const dropHelper = join(dirname(appBinary), "corvane-xdnd-drop");

/**
 * Drops files on the composer as a file manager does, through the X drag-and-drop protocol onto
 * the real window; `action` is the one the file manager suggests. Returns what the window answered.
 */
async function fileManagerDrop(paths: string[], action: "copy" | "move" = "copy"): Promise<string> {
  const [x, y] = await app.driver.executeScript<[number, number]>(
    `const r = document.querySelector("[data-testid=composer-box]").getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
  );
  const window = await app.driver.manage().window().getRect();
  const run = spawnSync(
    dropHelper,
    [`--action=${action}`, String(window.x + x), String(window.y + y), ...paths],
    { env: { ...process.env, DISPLAY: app.display }, encoding: "utf8", timeout: 20_000 },
  );
  expect(run.stdout, run.stderr).toMatch(/finished accept=1/);
  return run.stdout;
}

const thumbs = () => count(app, "[data-testid=image-thumbs] img");
const notice = async () => (await texts(app.driver, "[data-testid=composer-notice]"))[0] ?? "";
const sendDisabled = () =>
  app.driver.executeScript<boolean>("return document.querySelector('[data-testid=send-button]').disabled");

it("sends a pasted PNG and a dropped JPEG, and the model names their bytes and pixels", async () => {
  await chooseModel("gpt-5.2");
  await newConversation(app);
  await typeInComposer(app, "看看这两张图");
  const png = await pasteImage("image/png", "screenshot.png", 640, 480);
  // Dropped from a file manager: the host reads the file, the page shows it as a pasted one.
  const jpeg = (await imageFile(join(app.home, "photo.jpg"), "image/jpeg", 320, 200)).length;
  await fileManagerDrop([join(app.home, "photo.jpg")]);
  await until(app, async () => (await thumbs()) === 2, "two thumbnails");
  // Text pasted beside them stays text; the pasted image did not land in the text area.
  expect(
    await app.driver.executeScript<string>(
      "return document.querySelector('[data-testid=composer-input]').value",
    ),
  ).toBe("看看这两张图");
  expect(await checkAccessibility(app.driver, "image thumbnails")).toEqual([]);
  await screenshotThemes(app, "images-thumbnails");

  // A file of another type is refused by name, and the two images stay.
  await app.driver.executeScript(
    `const data = new DataTransfer();
     data.items.add(new File(["<svg/>"], "drawing.svg", { type: "image/svg+xml" }));
     document.querySelector("[data-testid=composer-input]").dispatchEvent(
       new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));`,
  );
  await until(app, async () => (await notice()) !== "", "the refusal");
  expect(await notice()).toBe("只能添加 PNG、JPEG、GIF 或 WebP 图片：drawing.svg");
  expect(await thumbs()).toBe(2);

  await click(app.driver, "[data-testid=send-button]");
  await until(app, () => idle(app), "the reply", 90_000);
  expect(await lastReply(app)).toContain(
    `收到 2 张图片：image/png，${png} 字节，640×480；image/jpeg，${jpeg} 字节，320×200`,
  );
  expect(await thumbs()).toBe(0);
  expect(await count(app, "[data-testid=message-images] img")).toBe(2);
  // The engine keeps them whole with the message, so its history shows them after a restart.
  const engine = engineOf(app.pid);
  const stored = [];
  for (const session of await engineSessionIds(engine!, workspace))
    stored.push(...(await engineMessageParts(engine!, session, workspace)));
  const images = stored.filter((p) => p.role === "user" && p.type === "file");
  expect(images.map((p) => [p.mime, p.filename, p.url?.startsWith("data:" + p.mime + ";base64,")])).toEqual([
    ["image/png", "screenshot.png", true],
    ["image/jpeg", "photo.jpg", true],
  ]);

  await click(app.driver, "[data-testid=message-images] button");
  await until(app, async () => (await count(app, "[data-testid=image-dialog] img")) === 1, "the dialog");
  expect(await checkAccessibility(app.driver, "image dialog")).toEqual([]);
  await screenshotThemes(app, "images-dialog");
  await click(app.driver, '[data-testid=image-dialog] [aria-label="关闭"]');
  await until(app, async () => (await count(app, "[data-testid=image-dialog]")) === 0, "the dialog to close");
}, 240_000);

it("with a model that takes no images the composer says so and does not send", async () => {
  await chooseModel("deepseek-v4-pro");
  await newConversation(app);
  await typeInComposer(app, "这张呢");
  await pasteImage("image/png", "shot.png", 64, 48);
  await until(app, async () => (await thumbs()) === 1, "the thumbnail");
  expect(await notice()).toBe("当前模型不支持图片");
  expect(await sendDisabled()).toBe(true);
  await typeInComposer(app, "", "Enter");
  expect(await count(app, ".message.user")).toBe(0);
  expect(await thumbs()).toBe(1);
  // Taking the image out lets the text go.
  await click(app.driver, "[data-testid=image-thumbs] button");
  expect(await sendDisabled()).toBe(false);
}, 120_000);

it("a file dropped from inside the workspace becomes a mention; one from outside asks first", async () => {
  await chooseModel("gpt-5.2");
  await newConversation(app);
  mkdirSync(join(workspace, "dropped"), { recursive: true });
  const inside = join(workspace, "dropped/inside.md");
  writeFileSync(inside, "inside-content-51a\n");
  const folder = join(workspace, "dropped-folder");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "listed-51c.md"), "x\n");
  const outsideText = join(app.home, "outside-notes.txt");
  writeFileSync(outsideText, "outside-content-51b\n");
  const outsidePng = join(app.home, "outside-shot.png");
  const png = await imageFile(outsidePng, "image/png", 200, 150);
  await typeInComposer(app, "读一下");
  await fileManagerDrop([inside, folder]);
  await until(app, async () => (await count(app, "[data-testid=mention-chip]")) === 2, "the mentions");
  expect(await count(app, "[data-testid=drop-ask]")).toBe(0);

  // From outside: nothing joins the message until the user says so.
  // Shift makes a file manager suggest a move: the window takes it as a copy, so the source is
  // never asked to delete the files.
  const answered = await fileManagerDrop([outsideText, outsidePng], "move");
  expect(answered).toContain("finished accept=1 action=XdndActionCopy");
  expect(answered).not.toContain("DELETE");
  await until(app, async () => (await count(app, "[data-testid=drop-ask]")) === 1, "the question");
  // The image is the message's image at once, a thumbnail as a pasted one is; the text file waits.
  expect(await texts(app.driver, ".drop-ask-files li")).toEqual(["outside-notes.txt"]);
  expect(await thumbs()).toBe(1);
  expect(await count(app, "[data-testid=attached-file]")).toBe(0);
  expect(await checkAccessibility(app.driver, "drop question")).toEqual([]);
  await screenshotBothWidths(app, "images-drop-ask");
  await click(app.driver, "[data-testid=drop-ask] .ghost-button");
  await until(app, async () => (await count(app, "[data-testid=drop-ask]")) === 0, "取消");
  expect(await thumbs()).toBe(1);
  expect(await count(app, "[data-testid=attached-file]")).toBe(0);
  await screenshotThemes(app, "images-dropped-thumbnail");
  await fileManagerDrop([outsideText]);
  await until(app, async () => (await count(app, "[data-testid=drop-ask]")) === 1, "the question again");
  await click(app.driver, "[data-testid=drop-attach]");
  await until(app, async () => (await count(app, "[data-testid=attached-file]")) === 1, "the attachment");
  expect(await thumbs()).toBe(1);
  await screenshotBothWidths(app, "images-attached-file");
  expect(
    await app.driver.executeScript<string>(
      "return document.querySelector('[data-testid=composer-input]').value",
    ),
  ).toBe("读一下 @dropped/inside.md @dropped-folder/ ");
  await click(app.driver, "[data-testid=send-button]");
  await until(app, () => idle(app), "the reply", 90_000);
  // The outside image went with the message as its bytes, whole.
  expect(await lastReply(app)).toContain(`收到 1 张图片：image/png，${png.length} 字节，200×150`);

  const engine = engineOf(app.pid);
  expect(engine).not.toBeNull();
  const parts = [];
  for (const session of await engineSessionIds(engine!, workspace))
    parts.push(...(await engineMessageParts(engine!, session, workspace)));
  const userText = parts
    .filter((p) => p.role === "user")
    .map((p) => p.text ?? "")
    .join("\n");
  expect(userText).toContain("inside-content-51a");
  expect(userText).toContain("outside-content-51b");
  expect(userText).toContain("listed-51c.md");
  const image = parts.find(
    (p) => p.role === "user" && p.type === "file" && p.filename === "outside-shot.png",
  );
  expect(image?.url).toBe("data:image/png;base64," + png.toString("base64"));
}, 180_000);

it("a file dropped on the box with its bytes (no host in between) is asked about too", async () => {
  await newConversation(app);
  await app.driver.executeScript(
    `const data = new DataTransfer();
     data.items.add(new File(["loose-content"], "loose.txt", { type: "text/plain" }));
     const box = document.querySelector("[data-testid=composer-box]");
     box.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));`,
  );
  await until(app, async () => (await count(app, "[data-testid=drop-ask]")) === 1, "the question");
  await click(app.driver, "[data-testid=drop-attach]");
  await until(app, async () => (await count(app, "[data-testid=attached-file]")) === 1, "the attachment");
  await click(app.driver, "[data-testid=image-thumbs] button");
  expect(await count(app, "[data-testid=attached-file]")).toBe(0);
}, 60_000);
