// A dialog's failure line, announced when it appears; nothing while there is none.
export function FormError({ text }: { text: string | null | undefined }) {
  return text ? (
    <p class="form-note is-error" role="alert">
      {text}
    </p>
  ) : null;
}
