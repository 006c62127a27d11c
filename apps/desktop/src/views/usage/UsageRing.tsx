import { contextLevel, RING, RING_CIRCUMFERENCE, ringDashOffset } from "../../workbench/usage/usage-meter";

/** Context fill, from the top; empty at 0 % (a round cap would leave a dot). */
export function UsageRing({ percent }: { percent: number }) {
  const { size, center, radius, stroke } = RING;
  const circle = {
    cx: center,
    cy: center,
    r: radius,
    fill: "none",
    stroke: "currentColor",
    "stroke-width": stroke,
  };
  return (
    <svg
      class={"usage-ring is-" + contextLevel(percent)}
      data-level={contextLevel(percent)}
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      aria-hidden="true"
    >
      <circle {...circle} opacity={0.32} />
      {percent > 0 && (
        <circle
          {...circle}
          stroke-linecap="round"
          stroke-dasharray={RING_CIRCUMFERENCE}
          stroke-dashoffset={ringDashOffset(percent)}
          transform={`rotate(-90 ${center} ${center})`}
        />
      )}
    </svg>
  );
}
