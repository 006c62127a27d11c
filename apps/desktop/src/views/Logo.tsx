export function Logo({ size }: { size: number }) {
  return (
    <svg class="logo" width={size} height={size} viewBox="0 0 44 44" aria-hidden="true">
      <rect class="logo-tile" width="44" height="44" rx="12" fill="#111" />
      <path d="M29 15.5a9 9 0 1 0 0 13" stroke="#fff" stroke-width="3.4" fill="none" stroke-linecap="round" />
      <circle cx="30" cy="22" r="2.4" fill="#fff" />
    </svg>
  );
}
