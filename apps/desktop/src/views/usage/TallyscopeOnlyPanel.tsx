import { TallyscopeSection } from "./TallyscopeSection";

/** The context panel's body until the inspector's sections join it; Tallyscope stays last. */
export function TallyscopeOnlyPanel() {
  return <TallyscopeSection />;
}
