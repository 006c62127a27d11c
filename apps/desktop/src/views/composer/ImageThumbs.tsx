// The composer's images, each a thumbnail with "×" to take it out.
import { X } from "lucide-preact";

import { formatImageSize, type DraftImage } from "../../workbench/composer/images";

export function ImageThumbs({ images, onRemove }: { images: DraftImage[]; onRemove(id: string): void }) {
  if (images.length === 0) return null;
  return (
    <ul class="image-thumbs" aria-label="图片" data-testid="image-thumbs">
      {images.map((image) => (
        <li key={image.id} class="image-thumb" title={image.name + " · " + formatImageSize(image.size)}>
          <img src={image.url} alt={image.name || "图片"} />
          <button
            type="button"
            class="image-thumb-remove"
            aria-label={"移除图片 " + (image.name || "")}
            title="移除"
            onClick={() => onRemove(image.id)}
          >
            <X size={11} />
          </button>
        </li>
      ))}
    </ul>
  );
}
