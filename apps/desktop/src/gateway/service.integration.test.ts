// GatewayClient and the plain requests against the real local Vantorix service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { missingBinaries, serviceBinary } from "../testing/binaries";
import { startLocalService, type LocalService } from "../testing/local-service";
import { catalogueUrl, loadPricingCatalogue } from "./catalogue";
import { ChatClient } from "./chat";
import { GatewayClient } from "./client";
import { CorvaneError } from "./errors";
import { loadMarketRanking, pollAlipayScan, startAlipayScan } from "./plain-requests";

const missing = missingBinaries(serviceBinary);

describe.skipIf(missing)(
  "Vantorix service client against vantorix-local" + (missing ? " — " + missing : ""),
  () => {
    let service: LocalService;
    let client: GatewayClient;
    const email = "ling@corvane.test";

    beforeAll(async () => {
      // The Alipay scan below needs the consent pages, which are off unless asked for.
      service = await startLocalService(["--browser-signin"]);
      client = new GatewayClient({ baseUrl: service.origin + "/", fetchImpl: fetch });
    }, 30_000);
    afterAll(() => service?.stop());

    it("signs in with an e-mail code and reads the account", async () => {
      expect(await client.config()).toMatchObject({ alipay_login: true });
      await client.sendCode(email);
      const reply = await client.loginCode(email, await service.codeFor(email));
      expect(typeof reply?.session).toBe("string");
      client.setToken(reply!.session!);

      const account = await client.account();
      expect(account?.user?.email).toBe(email);
      const token = await client.gatewayToken();
      expect(token?.token).toBeTruthy();
      expect(token?.base_url).toBe(service.origin + "/v1");
      const usage = await client.usageSummary();
      expect(usage?.summary).toBeTypeOf("object");
    });

    it("refuses a wrong code and a wrong password with the service's message", async () => {
      const anonymous = new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch });
      await anonymous.sendCode("wrong@corvane.test");
      await service.codeFor("wrong@corvane.test");
      await expect(anonymous.loginCode("wrong@corvane.test", "not-the-code")).rejects.toMatchObject({
        name: "CorvaneError",
        status: 400,
        code: "code_invalid",
        message: "验证码错误",
      });
      await expect(anonymous.login(email, "nope-nope")).rejects.toMatchObject({
        status: 401,
        code: "invalid_credentials",
      });
    });

    it("connects, lists, verifies and disconnects a provider key", async () => {
      const providers = await client.providers();
      expect(providers?.providers?.some((p) => p.id === "deepseek")).toBe(true);
      expect((await client.keys())?.keys).toEqual([]);

      // A key whose address is this service's own gateway, so verification needs no outside network.
      const gatewayKey = (await client.gatewayToken())!.token!;
      const created = await client.createKey({
        key: gatewayKey,
        provider: "deepseek",
        label: "本机",
        baseUrl: service.origin + "/v1",
      });
      expect(created?.message).toBe("已连接");
      const [key] = (await client.keys())!.keys!;
      expect(key).toMatchObject({ provider: "deepseek", status: "active" });
      expect((await client.keyModels(key.id))?.models?.length).toBeGreaterThan(0);
      await client.verifyKey(key.id);
      expect((await client.keys())!.keys![0].verify_state).toBe("valid");
      await expect(client.revokeKey(key.id)).resolves.toBeUndefined();
      expect((await client.keys())!.keys![0].status).toBe("revoked");
      await expect(client.verifyKey(key.id)).rejects.toBeInstanceOf(CorvaneError);
    });

    it("signs in through an approved Alipay scan", async () => {
      const scan = await startAlipayScan(service.origin, fetch);
      expect(await pollAlipayScan(service.origin, scan.state, fetch)).toEqual({ status: "waiting" });
      // The phone's side of the scan: approve on the page the QR code points to.
      const approval = await fetch(scan.url, {
        method: "POST",
        headers: { "Content-Type": "application/x-www-form-urlencoded" },
        body:
          "state=" +
          encodeURIComponent(scan.state) +
          "&decision=approve&email=" +
          encodeURIComponent("scan@corvane.test"),
      });
      expect(approval.status).toBe(200);
      const ready = await pollAlipayScan(service.origin, scan.state, fetch);
      expect(ready.status).toBe("ready");
      const reply = await new GatewayClient({ baseUrl: service.origin, fetchImpl: fetch }).alipayTicket(
        ready.ticket!,
      );
      expect(reply?.session).toBeTruthy();
    });

    it("loads the pricing catalogue", async () => {
      expect(catalogueUrl(service.origin + "/v1/")).toBe(service.origin + "/pricing.json");
      const models = await loadPricingCatalogue(service.origin + "/v1/", fetch);
      expect(models.length).toBeGreaterThan(0);
      const prices = models.map((m) => m.input_usd_per_mtok ?? 0);
      expect(prices).toEqual([...prices].sort((a, b) => a - b));
      expect(new Set(models.map((m) => m.id)).size).toBe(models.length);
    });

    it("chats through the gateway and meters the call", async () => {
      const gatewayKey = (await client.gatewayToken())!.token!;
      const chat = new ChatClient({ baseUrl: service.origin, apiKey: gatewayKey, fetchImpl: fetch });
      const reply = await chat.chat({
        model: "deepseek-v4-pro",
        messages: [{ role: "user", content: "你好" }],
        effort: "low",
      });
      expect(reply.text).toContain("你好");
      expect(reply.usage.total_tokens).toBeGreaterThan(0);

      const failing = new ChatClient({ baseUrl: service.origin, apiKey: "wrong", fetchImpl: fetch });
      await expect(failing.chat({ model: "m", messages: [{ role: "user", content: "x" }] })).rejects.toThrow(
        "网关密钥无效",
      );

      const summary = (await client.usageSummary(24))?.summary;
      expect(summary?.requests).toBeGreaterThan(0);

      // Today's metered call shows in the public ranking.
      const ranking = await loadMarketRanking(service.origin, fetch);
      expect(ranking.rows.length).toBeGreaterThan(0);
      expect(ranking.fx).toBeGreaterThan(0);
    });

    it("offers the app interface with the same rules", async () => {
      const created = (await client.createSession("标题 1")) as
        { id?: string } | { session?: { id?: string } };
      expect(created).toBeTypeOf("object");
      expect(await client.sessions()).toBeTypeOf("object");
      expect(await client.bootstrap()).toBeTypeOf("object");
      expect(await client.models()).toBeTypeOf("object");
      expect(await client.usage()).toBeTypeOf("object");
    });

    it("ends the session on logout", async () => {
      await client.logout();
      await expect(client.account()).rejects.toMatchObject({ name: "CorvaneError", status: 401 });
    });
  },
);
