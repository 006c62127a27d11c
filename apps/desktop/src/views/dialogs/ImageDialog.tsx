// An image of a message, opened larger.
import type { PromptFile } from "../../workbench/composer/images";
import { Modal } from "./Modal";

export function ImageDialog({ image, onClose }: { image: PromptFile; onClose(): void }) {
  return (
    <Modal title={image.filename || "图片"} onClose={onClose} testId="image-dialog">
      <div class="image-dialog-body">
        <img src={image.url} alt={image.filename || "图片"} />
      </div>
    </Modal>
  );
}
