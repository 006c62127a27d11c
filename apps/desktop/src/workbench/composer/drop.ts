// Files dropped on the composer: images join the message's images, files and folders inside the
// workspace become mentions, and anything from outside waits for the user's word before it goes
// along as an attachment.
import type { Workbench } from "../context";
import { MENTION_SIZE_LIMIT, type Mention } from "../finder/mentions";
import { finderOf } from "../finder/open";
import type { DropCandidate, PlacedFile } from "./dropped-file";
import { addImages, dataUrl } from "./image-steps";
import { IMAGE_TYPES, type DraftImage, type ImageSource } from "./images";
import { randomId } from "../text/text";
import { base64ToBytes } from "../../host/bytes";
import { readDroppedImage } from "../../host/commands";

/** What a drop hands the page: its File objects, and the URI list or HTML naming their places. */
export interface DroppedData {
  files: ImageSource[];
  uriList: string;
  html: string;
}

/** The local paths a drop names: its URI list, or else the file links of its HTML. */
export function droppedPaths(uriList: string, html: string): string[] {
  const uris = uriList
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"));
  const named = uris.length
    ? uris
    : [...html.matchAll(/href\s*=\s*["'](file:[^"']+)["']/gi)].map((m) => m[1]);
  return named.flatMap((uri) => {
    // Only this machine's files: an authority other than localhost names another host.
    const match = /^file:\/\/(localhost)?(\/[^?#]*)$/i.exec(uri);
    if (!match) return [];
    try {
      return [decodeURIComponent(match[2])];
    } catch {
      return [];
    }
  });
}

/** The path relative to the workspace, or null when it lies outside (by its spelling). */
export function insideWorkspace(workspace: string, path: string): string | null {
  const root = workspace.replace(/\/+$/, "");
  if (root === "" || !path.startsWith(root + "/")) return null;
  const relative = path.slice(root.length + 1).replace(/\/+$/, "");
  return relative === "" || relative.split("/").includes("..") ? null : relative;
}

const baseName = (path: string) => path.replace(/\/+$/, "").split("/").pop() ?? path;

export async function dropOnComposer(wb: Workbench, data: DroppedData): Promise<void> {
  const workspace = wb.state.workspace.workspace.value;
  const finder = finderOf(wb);
  const images = data.files.filter((f) => IMAGE_TYPES.includes(f.type));
  const others = data.files.filter((f) => !IMAGE_TYPES.includes(f.type));
  if (images.length) await addImages(wb, images);

  const mentions: Mention[] = [];
  const outside: ImageSource[] = [];
  const unread: string[] = [];
  const claimed = new Set<ImageSource>();
  for (const path of droppedPaths(data.uriList, data.html)) {
    const name = baseName(path);
    const file = others.find((f) => f.name === name && !claimed.has(f));
    if (images.some((f) => f.name === name)) continue;
    if (file) claimed.add(file);
    const relative = insideWorkspace(workspace, path);
    // The host checks the real place: a link inside that points out is outside.
    const info = relative === null ? null : await finder.pathInfo(relative).catch(() => null);
    if (relative !== null && info) mentions.push(mentionOf(relative, info));
    else if (file) outside.push(file);
    else unread.push(name);
  }
  // Files whose place the drop did not name are treated as outside: nothing says they are in.
  for (const file of others) if (!claimed.has(file)) outside.push(file);
  if (mentions.length) finder.addMentions(mentions);
  if (unread.length) wb.state.conversation.composerNotice.value = "无法读取拖入的文件：" + unread.join("、");
  if (outside.length)
    wb.state.views.dropAsk.value = { files: outside.map((source) => ({ name: source.name, source })) };
}

function mentionOf(relative: string, info: { folder: boolean; size: number; binary: boolean }): Mention {
  const mention: Mention = { path: relative, folder: info.folder };
  if (!info.folder && info.binary) mention.note = "binary";
  else if (!info.folder && info.size > MENTION_SIZE_LIMIT) mention.note = "large";
  return mention;
}

/** Reads one dropped image's bytes through the host. */
export type DroppedImageReader = (path: string) => Promise<{ mime: string; data: string }>;

/**
 * A drop the host took: images by their bytes join the message's images wherever they lie, as
 * pasted ones do; other places inside the workspace become mentions, others are asked about.
 */
export async function dropPlaced(
  wb: Workbench,
  files: readonly PlacedFile[],
  readImage: DroppedImageReader = readDroppedImage,
): Promise<void> {
  const workspace = wb.state.workspace.workspace.value;
  const finder = finderOf(wb);
  const mentions: Mention[] = [];
  const outside: DropCandidate[] = [];
  const images: ImageSource[] = [];
  const unread: string[] = [];
  for (const placed of files) {
    const name = baseName(placed.path);
    if (placed.unreadable) {
      unread.push("无法读取拖入的文件：" + name);
      continue;
    }
    if (!placed.folder && placed.image) {
      images.push(hostImage(placed, name, placed.image, readImage));
      continue;
    }
    const relative = insideWorkspace(workspace, placed.path);
    // The host checks the real place: a link inside that points out is outside.
    const info = relative === null ? null : await finder.pathInfo(relative).catch(() => null);
    if (relative !== null && info) mentions.push(mentionOf(relative, info));
    else outside.push({ name, placed });
  }
  if (mentions.length) finder.addMentions(mentions);
  const c = wb.state.conversation;
  if (images.length) await addImages(wb, images);
  const said = [...unread, ...(images.length && c.composerNotice.value ? [c.composerNotice.value] : [])];
  c.composerNotice.value = said.length ? said.join("；") : null;
  if (outside.length) wb.state.views.dropAsk.value = { files: outside };
}

/** A dropped image as a pasted one offers itself, its bytes read from the host when admitted. */
function hostImage(placed: PlacedFile, name: string, type: string, read: DroppedImageReader): ImageSource {
  return {
    name,
    type,
    size: placed.size,
    async arrayBuffer() {
      const image = await read(placed.path);
      // The file changed since the drop named it: not the image the limits were held against.
      if (image.mime !== type) throw new Error(image.mime);
      return base64ToBytes(image.data).slice().buffer;
    },
  };
}

function fileUrl(path: string): string {
  return "file://" + path.split("/").map(encodeURIComponent).join("/");
}

/** A path the engine reads itself, within the mention's limits. */
function attachPlaced(placed: PlacedFile, name: string): DraftImage | string {
  const entry = (mime: string) => ({
    id: randomId("att-", 8),
    mime,
    name,
    size: placed.size,
    url: fileUrl(placed.path),
  });
  if (placed.folder) return entry("application/x-directory");
  if (placed.binary) return "不能附加二进制文件：" + name;
  if (placed.size > MENTION_SIZE_LIMIT) return "文件超过 256 KB：" + name;
  return entry("text/plain");
}

/** "作为附件添加": the files go with the message as text, within the mention's limits. */
export async function attachDropped(wb: Workbench): Promise<void> {
  const ask = wb.state.views.dropAsk.value;
  wb.state.views.dropAsk.value = null;
  if (!ask) return;
  const c = wb.state.conversation;
  const refused: string[] = [];
  for (const candidate of ask.files) {
    if (candidate.placed) {
      const attached = attachPlaced(candidate.placed, candidate.name);
      if (typeof attached === "string") refused.push(attached);
      else c.composerImages.value = [...c.composerImages.value, attached];
      continue;
    }
    const file = candidate.source;
    if (!file) continue;
    if (file.size > MENTION_SIZE_LIMIT) {
      refused.push("文件超过 256 KB：" + file.name);
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer().catch(() => new ArrayBuffer(0)));
    if (bytes.subarray(0, 8000).includes(0)) {
      refused.push("不能附加二进制文件：" + file.name);
      continue;
    }
    c.composerImages.value = [
      ...c.composerImages.value,
      {
        id: randomId("att-", 8),
        mime: "text/plain",
        name: file.name,
        size: bytes.length,
        url: dataUrl("text/plain", bytes),
      },
    ];
  }
  c.composerNotice.value = refused.length ? refused.join("；") : null;
}

export function cancelDropped(wb: Workbench): void {
  wb.state.views.dropAsk.value = null;
}
