import type { ProviderMeta } from "../../workbench/picker/providers";

/** The provider's initial in its brand colour; the stylesheet mixes the colour for each theme. */
export function ProviderAvatar({ provider, size = 24 }: { provider: ProviderMeta; size?: number }) {
  return (
    <span
      class="provider-avatar"
      aria-hidden="true"
      style={{
        "--brand": provider.color,
        width: size + "px",
        height: size + "px",
        fontSize: size * 0.5 + "px",
      }}
    >
      {provider.initial}
    </span>
  );
}
