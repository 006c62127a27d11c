// The composition root: the real host, service client, vault and storage behind the
// workbench's interfaces, and the turn machinery built on the same workbench.
import * as engine from "../engine";
import { whenServing } from "../engine/readiness";
import { ChatClient } from "../gateway/chat";
import { GatewayClient } from "../gateway/client";
import { loadPricingCatalogue } from "../gateway/catalogue";
import { loadMarketRanking, pollAlipayScan, startAlipayScan } from "../gateway/plain-requests";
import { showAppearance } from "../host/appearance";
import * as commands from "../host/commands";
import { pickFile, pickFolder } from "../host/dialogs";
import { onEngineEvent, onNotificationClick } from "../host/events";
import { hostFetch } from "../host/fetch";
import { KeychainStore } from "../host/keychain";
import { isDesktop, serviceOrigin } from "../host/mode";
import { notifyDesktop, toggleMaximize } from "../host/window";
import type { WorkbenchDeps } from "./deps";
import type { ExtensionPorts } from "./extensions/ports";
import { realClock, realTimers } from "./deps";
import { browserStorage, createSettings } from "./settings/settings";
import type { TurnPorts } from "./turns/ports";
import { hostWorktreePort } from "./worktrees/port";

export function createAppDeps(): WorkbenchDeps {
  const gateway = new GatewayClient({ fetchImpl: hostFetch });
  return {
    isDesktop,
    serviceOrigin,
    host: {
      engineStart: commands.startEngine,
      engineStop: commands.stopEngine,
      engineForget: commands.forgetEngine,
      onEngineEvent,
      defaultWorkspace: commands.defaultWorkspace,
      sandboxStatus: commands.sandboxStatus,
      setSandboxMode: commands.setSandboxMode,
      engineConfigStatus: commands.engineConfigStatus,
      trustEngineConfig: commands.trustEngineConfig,
      revealPath: commands.revealPath,
      qrSvg: commands.qrSvg,
      googleLogin: commands.googleLogin,
      pickFolder: (title) => (isDesktop ? pickFolder(title) : Promise.resolve(null)),
      toggleMaximize,
      showAppearance,
      notify: notifyDesktop,
      onNotificationClick,
      openExternal: commands.openExternal,
    },
    gateway,
    alipay: {
      start: () => startAlipayScan(gateway.baseUrl, hostFetch),
      poll: (state) => pollAlipayScan(gateway.baseUrl, state, hostFetch),
    },
    keychain: new KeychainStore(),
    worktrees: hostWorktreePort,
    settings: createSettings(browserStorage),
    loadCatalogue: (address) => loadPricingCatalogue(address, hostFetch),
    loadMarket: (address) => loadMarketRanking(address, hostFetch),
    clock: realClock,
    timers: realTimers,
  };
}

export function createTurnPorts(): TurnPorts {
  return {
    engine,
    turnFiles: {
      snapshot: commands.turnSnapshot,
      record: commands.turnRecord,
      changes: commands.turnChanges,
      apply: commands.turnApply,
    },
    chat: (baseUrl, apiKey) => new ChatClient({ baseUrl, apiKey, fetchImpl: hostFetch }),
    runCommand: commands.runCommand,
    pickFile: (title) => (isDesktop ? pickFile(title) : Promise.resolve(null)),
    onNextFrame: (fn) => {
      const handle = requestAnimationFrame(() => fn());
      return () => cancelAnimationFrame(handle);
    },
  };
}

export function createExtensionPorts(): ExtensionPorts {
  return {
    whenServing: (c) => whenServing(c),
    getMcpStatus: engine.getMcpStatus,
    listSkills: engine.listSkills,
    getEngineConfig: engine.getEngineConfig,
    addMcpServer: (c, directory, name, config) => engine.addMcpServer(c, directory, name, config),
    removeMcpServer: (c, directory, name) => engine.removeMcpServer(c, directory, name),
    connectMcpServer: engine.connectMcpServer,
    readConfigFile: () => engine.readConfigFile(),
    writePlugins: (plugins) => engine.writePlugins(plugins),
    installSkill: commands.installSkill,
  };
}
