// The composer's images: files pasted, dropped or chosen are checked against the limits, read
// into data: URLs and kept until the message is sent or the user takes them out.
import type { Workbench } from "../context";
import { randomId } from "../text/text";
import {
  admitImages,
  IMAGE_TYPES,
  imageBlock,
  IMAGES_PER_MESSAGE,
  type DraftImage,
  type ImageSource,
} from "./images";

const CHUNK = 0x8000;

export function dataUrl(mime: string, bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += CHUNK)
    binary += String.fromCharCode(...bytes.subarray(at, at + CHUNK));
  return "data:" + mime + ";base64," + btoa(binary);
}

/** Adds what the limits allow; the notice names every file left out and why. */
export async function addImages(wb: Workbench, files: readonly ImageSource[]): Promise<void> {
  const c = wb.state.conversation;
  const held = () => c.composerImages.value.filter((i) => IMAGE_TYPES.includes(i.mime)).length;
  const { taken, refusals } = admitImages(held(), files);
  c.composerNotice.value = refusals.length ? refusals.join("；") : null;
  const read = await Promise.all(
    taken.map(async (index): Promise<DraftImage | null> => {
      const file = files[index];
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        return {
          id: randomId("img-", 8),
          mime: file.type,
          name: file.name,
          size: bytes.length,
          url: dataUrl(file.type, bytes),
        };
      } catch {
        return null;
      }
    }),
  );
  const unread = taken.filter((_, i) => read[i] === null).map((index) => files[index].name);
  if (unread.length)
    c.composerNotice.value = [c.composerNotice.value, "无法读取图片：" + unread.join("、")]
      .filter(Boolean)
      .join("；");
  const images = read.filter((image): image is DraftImage => image !== null);
  // Images read while others were added still keep to the count.
  const room = Math.max(0, IMAGES_PER_MESSAGE - held());
  c.composerImages.value = [...c.composerImages.value, ...images.slice(0, room)];
}

export function removeImage(wb: Workbench, id: string): void {
  const c = wb.state.conversation;
  c.composerImages.value = c.composerImages.value.filter((image) => image.id !== id);
  c.composerNotice.value = null;
}

/** Whether the model the next turn goes to takes images, and so whether send may go ahead. */
export function composerImageBlock(wb: Workbench): string | null {
  const { state, derived } = wb;
  const onEngine = derived.turnRoute.value === "engine" && state.engine.connection.value !== null;
  return imageBlock(
    state.conversation.composerImages.value.filter((i) => IMAGE_TYPES.includes(i.mime)).length,
    derived.engineModelEntry.value?.images === true,
    onEngine,
  );
}
