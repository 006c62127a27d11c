// "取消" and the form's submit button, which names the work while it runs.
interface Props {
  label: string;
  busyLabel: string;
  busy: boolean;
  disabled: boolean;
  onCancel(): void;
}

export function FormButtons({ label, busyLabel, busy, disabled, onCancel }: Props) {
  return (
    <div class="extension-form-actions">
      <button type="button" class="ghost-button small" onClick={onCancel}>
        取消
      </button>
      <button type="submit" class="primary-button small" disabled={busy || disabled}>
        {busy ? busyLabel : label}
      </button>
    </div>
  );
}
