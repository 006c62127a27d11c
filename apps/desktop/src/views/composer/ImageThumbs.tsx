// The composer's images, each a thumbnail with "×" to take it out.
import { FileText, X } from "lucide-preact";

import { formatImageSize, IMAGE_TYPES, type DraftImage } from "../../workbench/composer/images";

export function ImageThumbs({ images, onRemove }: { images: DraftImage[]; onRemove(id: string): void }) {
  if (images.length === 0) return null;
  return (
    <ul class="image-thumbs" aria-label="图片与附件" data-testid="image-thumbs">
      {images.map((image) => {
        // A file the engine reads itself has no bytes here to draw.
        const drawn = IMAGE_TYPES.includes(image.mime) && image.url.startsWith("data:");
        return (
          <li
            key={image.id}
            class={drawn ? "image-thumb" : "image-thumb is-file"}
            title={image.name + " · " + formatImageSize(image.size)}
            data-testid={drawn ? "image-thumb" : "attached-file"}
          >
            {drawn ? (
              <img src={image.url} alt={image.name || "图片"} />
            ) : (
              <span class="attached-file">
                <FileText size={16} aria-hidden="true" />
                <span class="attached-file-name">{image.name}</span>
              </span>
            )}
            <button
              type="button"
              class="image-thumb-remove"
              aria-label={"移除 " + (image.name || "图片")}
              title="移除"
              onClick={() => onRemove(image.id)}
            >
              <X size={12} strokeWidth={2.5} />
            </button>
          </li>
        );
      })}
    </ul>
  );
}
