// The technical message behind a translated failure, folded away until asked for.
export function FailureDetail({ detail }: { detail: string | null | undefined }) {
  if (!detail) return null;
  return (
    <details class="failure-detail">
      <summary>详情</summary>
      <div class="failure-detail-text">{detail}</div>
    </details>
  );
}
