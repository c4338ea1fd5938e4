// Members and permissions of the workspace, with the device approvals an owner or admin decides.
import { Loader2, Trash2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";

import { Badge } from "../components/ui/badge";
import { Button } from "../components/ui/button";
import { Input } from "../components/ui/input";
import { apiBridge } from "../lib/api";
import { errorText } from "../lib/describeError";
import type { DeviceApprovalRequest } from "../lib/types";
import { useAppStore } from "../stores/appStore";
import { Select } from "./controls";
import { assignableRoles, roleLabels } from "./sections";

const roleOptions = assignableRoles.map((role) => ({ value: role, label: roleLabels[role] }));
const pendingOnly = (list: unknown) =>
  (Array.isArray(list) ? (list as DeviceApprovalRequest[]) : []).filter((request) => request.status === "pending");

function DeviceApprovals({ workspaceId }: { workspaceId: string | undefined }) {
  const [requests, setRequests] = useState<DeviceApprovalRequest[]>([]);
  const [processing, setProcessing] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    apiBridge.workspaceDeviceApprovals().then(
      (list) => current && setRequests(pendingOnly(list)),
      () => current && setRequests([]),
    );
    return () => {
      current = false;
    };
  }, [workspaceId]);

  const decide = useCallback(async (request: DeviceApprovalRequest, approve: boolean) => {
    const store = useAppStore.getState();
    setProcessing(request.id);
    try {
      const list = approve ? await apiBridge.workspaceApproveDevice(request.id) : await apiBridge.workspaceRejectDevice(request.id);
      setRequests(pendingOnly(list));
      if (approve) {
        await store.refreshWorkspaceMembers();
        store.toast({ title: "Device approved", description: "The device is now bound to the member and has a signed workspace-key grant.", variant: "success" });
      } else {
        store.toast({ title: "Device rejected", description: "No workspace-key grant was issued.", variant: "success" });
      }
    } catch (error) {
      store.toast({ title: "Could not update device request", description: errorText(error), variant: "error" });
    } finally {
      setProcessing(null);
    }
  }, []);

  return (
    <div data-testid="device-approvals" className="rounded-md border p-4">
      <div className="flex items-start justify-between gap-3">
        <div>
          <p className="text-sm font-medium">Pending device approvals</p>
          <p className="mt-1 text-xs text-muted-foreground">Verify the device and fingerprint out-of-band before granting access.</p>
        </div>
        <Badge variant="secondary">{requests.length} pending</Badge>
      </div>
      {requests.length === 0 ? (
        <p className="mt-3 text-sm text-muted-foreground">No devices are waiting for approval.</p>
      ) : (
        <div className="mt-3 flex flex-col gap-2">
          {requests.map((request) => (
            <div key={request.id} className="flex flex-wrap items-center justify-between gap-3 rounded-md border p-3 text-sm">
              <div className="min-w-0">
                <p className="font-medium">{request.deviceName}</p>
                <p className="font-mono text-xs text-muted-foreground">Fingerprint: {request.fingerprint}</p>
                <p className="text-xs text-muted-foreground">Requested role: {roleLabels[request.requestedRole] ?? request.requestedRole}</p>
                <p className="text-xs text-muted-foreground">Invite source: {request.inviteSource}</p>
              </div>
              <div className="flex gap-2">
                <Button variant="outline" size="sm" disabled={processing === request.id} onClick={() => decide(request, false)}>
                  Reject
                </Button>
                <Button size="sm" disabled={processing === request.id} onClick={() => decide(request, true)}>
                  {processing === request.id && <Loader2 className="animate-spin" />}
                  Approve device
                </Button>
              </div>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function MembersPanel() {
  const info = useAppStore((state) => state.workspaceInfo);
  const members = useAppStore((state) => state.workspaceMembers);
  const canManage = info?.canManageMembers === true;
  const [name, setName] = useState("");
  const [email, setEmail] = useState("");
  const [role, setRole] = useState("operator");

  const add = async () => {
    try {
      await useAppStore.getState().addWorkspaceMember(name.trim(), email.trim(), role);
      setName("");
      setEmail("");
      setRole("operator");
    } catch {
      // the store has shown why; the typed values stay for another try
    }
  };

  return (
    <div data-testid="members-panel" className="flex flex-col gap-4 py-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 max-w-2xl">
          <p className="text-sm font-medium">Members &amp; permissions</p>
          <p className="mt-1 text-xs text-muted-foreground">The creator is the workspace owner. Owners and admins can add members and assign roles.</p>
          <p className="mt-1 text-xs text-muted-foreground">
            Removing a member rotates the workspace key to a new epoch. This <em>prevents future access</em> to anything shared afterwards — it cannot erase copies they already downloaded.
            {typeof info?.currentKeyEpoch === "number" && ` Current key epoch: ${info.currentKeyEpoch}.`}
            {info?.deviceFingerprint && ` This device: ${info.deviceFingerprint}.`}
          </p>
        </div>
        <Badge variant="outline">Your role: {info ? (roleLabels[info.currentUserRole] ?? info.currentUserRole) : "Owner"}</Badge>
      </div>
      {canManage && <DeviceApprovals workspaceId={info?.id} />}
      <div className="flex flex-col gap-2">
        {members.map((member) => (
          <div key={member.id} data-testid="member-row" className="flex flex-wrap items-center justify-between gap-3 rounded-md border p-3">
            <div className="min-w-0">
              <p className="truncate text-sm font-medium">{member.displayName}</p>
              <p className="truncate text-xs text-muted-foreground">{member.email || member.id}</p>
            </div>
            {member.role === "owner" ? (
              <Badge>Owner</Badge>
            ) : (
              <div className="flex items-center gap-2">
                <Select
                  label={`Role of ${member.displayName}`}
                  className="w-36"
                  value={member.role}
                  options={roleOptions}
                  disabled={!canManage}
                  onChange={(next) => void useAppStore.getState().updateWorkspaceMemberRole(member.id, next)}
                />
                <Button
                  variant="ghost"
                  size="icon-sm"
                  aria-label={`Remove ${member.displayName}`}
                  disabled={!canManage}
                  onClick={() => void useAppStore.getState().removeWorkspaceMember(member.id)}
                >
                  <Trash2 />
                </Button>
              </div>
            )}
          </div>
        ))}
      </div>
      <div className="flex flex-wrap items-end gap-2">
        <Input className="min-w-[10rem] flex-1" aria-label="Member name" placeholder="Name" value={name} onChange={(event) => setName(event.target.value)} />
        <Input className="min-w-[12rem] flex-1" aria-label="Member email" placeholder="alex@example.com" value={email} onChange={(event) => setEmail(event.target.value)} />
        <Select label="New member role" className="w-36" value={role} options={roleOptions} onChange={setRole} />
        <Button disabled={!canManage || name.trim() === ""} onClick={add}>
          Add
        </Button>
      </div>
    </div>
  );
}
