import { AppContext, type AppModel } from "./app-context";
import { WorkbenchFrame } from "./frame/WorkbenchFrame";
import { LoadingCard } from "./LoadingCard";
import { SignInScreen } from "./signin/SignInScreen";

export function App({ app }: { app: AppModel }) {
  const state = app.wb.s.account.signIn.value;
  return (
    <AppContext.Provider value={app}>
      {state === "loading" ? <LoadingCard /> : state === "anon" ? <SignInScreen /> : <WorkbenchFrame />}
    </AppContext.Provider>
  );
}
