// What a drop brings from outside the workspace: the shapes the state holds while the composer asks.
import type { ImageSource } from "./images";

/** A file from outside the workspace the composer asks about: its bytes, or the host's word on its path. */
export interface DropCandidate {
  name: string;
  source?: ImageSource;
  placed?: PlacedFile;
}

/** A dropped path as the host found it (the host takes drops on the window). */
export interface PlacedFile {
  path: string;
  folder: boolean;
  size: number;
  binary: boolean;
  unreadable: boolean;
  /** The image type of its bytes, as the host found them; null for anything else. */
  image: string | null;
}
