import { avatarColors, type ProviderMeta } from "../../workbench/picker/providers";

export function ProviderAvatar({ provider, size = 24 }: { provider: ProviderMeta; size?: number }) {
  const { color, background } = avatarColors(provider.color);
  return (
    <span
      class="provider-avatar"
      aria-hidden="true"
      style={{ color, background, width: size + "px", height: size + "px", fontSize: size * 0.5 + "px" }}
    >
      {provider.initial}
    </span>
  );
}
