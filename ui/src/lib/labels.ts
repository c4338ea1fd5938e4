// Display labels shared by the views.

export const environmentLabels: Record<string, string> = {
  production: "Production",
  staging: "Staging",
  development: "Development",
  other: "Other",
};

export const environmentBadge: Record<string, "destructive" | "warning" | "success" | "secondary"> = {
  production: "destructive",
  staging: "warning",
  development: "success",
  other: "secondary",
};

export const distributionLabels: Record<string, string> = {
  kubernetes: "Kubernetes",
  eks: "Amazon EKS",
  aks: "Azure AKS",
  gke: "Google GKE",
  k3s: "K3s",
  rke2: "RKE2",
};

export const secretCategoryLabels: Record<string, string> = {
  database: "Database",
  token: "Token",
  api_key: "API Key",
  password: "Password",
  certificate: "Certificate",
  ssh_key: "SSH Key",
  other: "Other",
};

export const sessionKindLabels: Record<string, string> = {
  local: "Local",
  ssh: "SSH",
  kubernetes: "Kubernetes",
};

export const labelOf = (table: Record<string, string>, key: string) => table[key] ?? key;
