// Images in the composer: which files are taken, within what limits, and what the engine gets.
import type { PromptFile } from "../../engine/prompt";

export const IMAGE_TYPES: readonly string[] = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const IMAGE_SIZE_LIMIT = 10 * 1024 * 1024;
export const IMAGES_PER_MESSAGE = 8;
/** What the attach menu's file dialog lists. */
export const IMAGE_ACCEPT = IMAGE_TYPES.join(",");

export const IMAGE_REFUSALS = {
  type: "只能添加 PNG、JPEG、GIF 或 WebP 图片",
  size: "每张图片不能超过 10 MB",
  count: "每条消息最多 8 张图片",
  model: "当前模型不支持图片",
  path: "图片只能发给工作区中的内核会话",
} as const;

export interface DraftImage {
  id: string;
  mime: string;
  name: string;
  /** Bytes. */
  size: number;
  /** A data: URL holding the image. */
  url: string;
}

/** What a pasted, dropped or chosen file says of itself before it is read. */
export interface OfferedFile {
  name: string;
  type: string;
  size: number;
}

export interface Admission {
  /** Indexes into the offered files, in order. */
  taken: number[];
  /** Why the others were left out, one sentence per limit hit, each naming a file. */
  refusals: string[];
}

/** Which offered files join the `held` images, by type, size and the count per message. */
export function admitImages(held: number, offered: readonly OfferedFile[]): Admission {
  const taken: number[] = [];
  const refusals: string[] = [];
  const refuse = (reason: string, name: string) => refusals.push(reason + "：" + (name || "未命名文件"));
  offered.forEach((file, index) => {
    if (!IMAGE_TYPES.includes(file.type)) refuse(IMAGE_REFUSALS.type, file.name);
    else if (file.size > IMAGE_SIZE_LIMIT) refuse(IMAGE_REFUSALS.size, file.name);
    else if (held + taken.length >= IMAGES_PER_MESSAGE) refuse(IMAGE_REFUSALS.count, file.name);
    else taken.push(index);
  });
  return { taken, refusals };
}

/** Why the images cannot go with this turn, or null when they can. */
export function imageBlock(images: number, modelTakesImages: boolean, onEngine: boolean): string | null {
  if (images === 0) return null;
  if (!onEngine) return IMAGE_REFUSALS.path;
  return modelTakesImages ? null : IMAGE_REFUSALS.model;
}

export function imageParts(images: readonly DraftImage[]): PromptFile[] {
  return images.map((image) => ({ type: "file", mime: image.mime, url: image.url, filename: image.name }));
}

export function isImagePart(file: { mime: string; url: string }): boolean {
  return IMAGE_TYPES.includes(file.mime) && file.url.startsWith("data:");
}

export type { PromptFile };

export function formatImageSize(bytes: number): string {
  if (bytes < 1024) return bytes + " B";
  if (bytes < 1024 * 1024) return Math.round(bytes / 1024) + " KB";
  return (bytes / (1024 * 1024)).toFixed(1) + " MB";
}

/** A file as the page hands it over: its name, type and size, and its bytes on request. */
export interface ImageSource {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}
