import { SPARK_BOX, type SparkPath } from "../../workbench/home/market";

/** The row's trend, stretched to its cell; "—" with fewer than two values. */
export function Sparkline({ path }: { path: SparkPath | null }) {
  if (!path) return <span class="spark spark-none">—</span>;
  return (
    <svg
      class={"spark is-" + path.trend}
      viewBox={`0 0 ${SPARK_BOX.width} ${SPARK_BOX.height}`}
      width={SPARK_BOX.width}
      height={SPARK_BOX.height}
      preserveAspectRatio="none"
      aria-hidden="true"
    >
      <polyline points={path.points} fill="none" stroke-width={1.3} vector-effect="non-scaling-stroke" />
    </svg>
  );
}
