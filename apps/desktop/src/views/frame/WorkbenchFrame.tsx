import { useApp } from "../app-context";
import { EngineTrustDialog } from "../dialogs/EngineTrustDialog";
import { GatewaySettingsDialog } from "../dialogs/GatewaySettingsDialog";
import { ProjectDialog } from "../dialogs/ProjectDialog";
import { CloseRunningDialog } from "../dialogs/CloseRunningDialog";
import { SearchPalette } from "../dialogs/SearchPalette";
import { WorktreeRemoveDialog } from "../dialogs/WorktreeRemoveDialog";
import { ErrorBar } from "./ErrorBar";
import { Header } from "./Header";
import { LiveRegions } from "./LiveRegions";
import { PreviewBanner } from "./PreviewBanner";
import { SidePanel } from "./SidePanel";
import { TabStrip } from "./TabStrip";
import { ThreadPlaceholder } from "./ThreadPlaceholder";
import { useAfterFirstFrame } from "./use-first-frame";
import { useShortcuts } from "./use-shortcuts";

export function WorkbenchFrame() {
  const { wb, slots } = useApp();
  const views = wb.state.views;
  useShortcuts();
  const Main = slots.Main;
  // The conversation comes a frame after the frame around it: drawn together in a new window, the
  // workbench's first frame took about 50 ms.
  const mainDrawn = useAfterFirstFrame();
  const Home = slots.HomeView;
  const ModelPicker = slots.ModelPicker;
  return (
    <div class="workbench" data-testid="workbench">
      <LiveRegions />
      <TabStrip />
      <Header />
      <PreviewBanner />
      <div class="workbench-body">
        <main class="main-column">
          {views.home.value && Home && <Home />}
          {Main ? mainDrawn && <Main /> : <ThreadPlaceholder />}
          {!Main && <ErrorBar />}
        </main>
        <SidePanel />
      </div>
      {views.projectDialog.value && <ProjectDialog />}
      {views.gatewaySettings.value && <GatewaySettingsDialog />}
      {views.palette.value && <SearchPalette />}
      {views.engineTrust.value && <EngineTrustDialog />}
      {views.worktreeRemove.value && <WorktreeRemoveDialog />}
      {views.closeAsk.value && <CloseRunningDialog />}
      {views.modelPicker.value && ModelPicker && <ModelPicker />}
    </div>
  );
}
