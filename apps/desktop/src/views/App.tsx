import { LoadingCard } from "./LoadingCard";

export function App() {
  return <LoadingCard />;
}
