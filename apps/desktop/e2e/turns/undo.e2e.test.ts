// Undoing a turn in the real app, with the real engine and the local service's built-in model: the
// turn writes two files and edits a third in the default workspace, which is no repository; undo
// from the thread puts all three back byte for byte; after a restart, restore puts the turn's
// versions back; the workspace never gets a ".git".
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, expect, it } from "vitest";

import { type AppSession } from "../support/harness";
import { click, texts } from "../workbench/page";
import type { LocalService } from "../workbench/service";
import {
  answerCard,
  count,
  idle,
  newConversation,
  send,
  startSignedIn,
  until,
  restartApp,
} from "./turn-page";

let service: LocalService;
let app: AppSession;
let workspace = "";

const EDITED = "one\r\ntwo\n";

beforeAll(async () => {
  ({ service, app, workspace } = await startSignedIn("undo@example.com"));
  await newConversation(app);
});

afterAll(async () => {
  await app?.quit();
  service?.stop();
});

const read = (name: string) =>
  existsSync(join(workspace, name)) ? readFileSync(join(workspace, name), "latin1") : null;
const files = () => ({ "edited.txt": read("edited.txt"), "a.txt": read("a.txt"), "b.txt": read("b.txt") });
const rowText = async () => (await texts(app.driver, "[data-testid=turn-row]")).join("|");

it("undoes a turn's three files from the thread, and restores them after a restart", async () => {
  writeFileSync(join(workspace, "edited.txt"), EDITED);
  await send(
    app,
    `run: printf 'three\\r\\n' >> edited.txt && printf 'b\\n' > b.txt\nwrite: ${join(workspace, "a.txt")}\nalpha`,
  );
  await until(
    app,
    async () => {
      // The edit and the command may ask at the same time: one card answered per look.
      if ((await count(app, "[data-testid=permission-card]")) > 0) await answerCard(app, "允许一次");
      return (await count(app, "[data-testid=turn-row]")) === 1 && (await idle(app));
    },
    "the turn and its row",
    150_000,
  );
  const turned = files();
  expect(turned).toEqual({ "edited.txt": "one\r\ntwo\nthree\r\n", "a.txt": "alpha", "b.txt": "b\n" });
  expect(await rowText()).toContain("本轮更改了 3 个文件");

  // An edit of the user's after the turn is kept in the trash, and the dialog says so.
  writeFileSync(join(workspace, "b.txt"), "mine\n");
  await click(app.driver, "[data-testid=turn-undo]");
  await until(
    app,
    async () => (await count(app, "[data-testid=turn-undo-file]")) === 3,
    "the dialog's files",
  );
  const dialog = (await texts(app.driver, "[data-testid=turn-undo-dialog]"))[0];
  expect(dialog).toContain("你之后修改过此文件");
  expect(dialog).toContain("本轮新建的文件会移到回收站，不会被删除。");
  for (const width of [1180, 900]) {
    await app.driver.manage().window().setRect({ width, height: 820 });
    await app.screenshot(`turn-undo-dialog-${width}`);
  }
  await click(app.driver, "[data-testid=turn-undo-confirm]");
  await until(app, async () => (await rowText()).includes("已撤销本轮更改"), "the undone row");
  expect(files()).toEqual({ "edited.txt": EDITED, "a.txt": null, "b.txt": null });
  // Nothing is deleted: the user's edit and the file the turn made are both in the trash.
  const trash = join(app.home, ".local/share/Trash/files");
  expect(readFileSync(join(trash, "b.txt"), "utf8")).toBe("mine\n");
  expect(readFileSync(join(trash, "a.txt"), "utf8")).toBe("alpha");
  expect(await count(app, ".message-slot.is-undone")).toBeGreaterThanOrEqual(2);
  await app.screenshot("turn-undone-900");
  await app.driver.manage().window().setRect({ width: 1180, height: 820 });
  await app.screenshot("turn-undone-1180");

  // The undone turn comes back from the engine and the host's snapshots, not from memory. A web
  // view under the driver keeps local storage in memory only: the saved tabs are carried by hand.
  app = await restartApp(app, service);
  await until(
    app,
    async () => (await rowText()).includes("已撤销本轮更改"),
    "the undone row after a restart",
    90_000,
  );

  await click(app.driver, "[data-testid=turn-restore]");
  await until(app, async () => (await rowText()).includes("本轮更改了 3 个文件"), "the restored row");
  expect(files()).toEqual(turned);
  expect(await count(app, ".message-slot.is-undone")).toBe(0);
  expect(existsSync(join(workspace, ".git"))).toBe(false);
}, 300_000);
