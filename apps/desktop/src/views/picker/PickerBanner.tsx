import type { Banner } from "../../workbench/picker/session";

export function PickerBanner({ banner }: { banner: Banner | null }) {
  if (!banner) return null;
  return (
    <div
      class={"picker-banner" + (banner.tone === "error" ? " is-error" : "")}
      role="status"
      data-testid="picker-banner"
    >
      {banner.text}
    </div>
  );
}
