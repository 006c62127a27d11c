import { AppContext, type AppModel } from "./app-context";
import { lazyView } from "./lazy-view";
import { LoadingCard } from "./LoadingCard";

// The first screen is the loading card; the sign-in screen and the workbench come in chunks of
// their own, fetched while the account is being restored.
export const SignInView = lazyView(() => import("./signin/SignInScreen").then((m) => m.SignInScreen));
export const WorkbenchView = lazyView(() => import("./frame/WorkbenchFrame").then((m) => m.WorkbenchFrame));

export function App({ app }: { app: AppModel }) {
  const state = app.wb.state.account.signIn.value;
  return (
    <AppContext.Provider value={app}>
      {state === "loading" ? <LoadingCard /> : state === "anon" ? <SignInView /> : <WorkbenchView />}
    </AppContext.Provider>
  );
}
