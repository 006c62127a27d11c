// A labelled text input in the form look: the label above the input, every keystroke handed back.
import type { InputHTMLAttributes, Ref } from "preact";

type TextFieldProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onInput"> & {
  label: string;
  value: string;
  /** Left out for a read-only field. */
  onValue?: (value: string) => void;
  inputRef?: Ref<HTMLInputElement>;
};

export function TextField({ label, value, onValue, inputRef, ...input }: TextFieldProps) {
  return (
    <label class="field">
      <span>{label}</span>
      <input
        {...input}
        ref={inputRef}
        value={value}
        onInput={onValue && ((e) => onValue(e.currentTarget.value))}
      />
    </label>
  );
}
