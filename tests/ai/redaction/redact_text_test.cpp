#include "ai/redaction/redact_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessak {
namespace {

using Counts = std::vector<RedactionCount>;

struct Case {
  std::string_view name;
  std::string input;
  std::string expected;
  Counts counts;
};

const std::string kAws = "AKIAIOSFODNN7EXAMPLE";
const std::string kGithub = "ghp_" + std::string(36, 'a');

std::vector<Case> cases() {
  return {
      {"empty text", "", "", {}},
      {"plain text", "a", "a", {}},
      {"CR LF becomes LF", "a\r\n", "a\n", {}},
      {"lone CR at the end stays", "a\r", "a\r", {}},
      {"CR LF on every line, final line end kept", "x\r\ny\r\n", "x\ny\n", {}},
      {"prompts alone on lines ending in CR LF", "> \r\n>\t\r\n$ \r\n# \r\n% \r\n>\r\n", "> \n>\t\n$ \n# \n% \n>\n", {}},
      {"token rule takes a key ending in a secret name", "DB_PASSWORD=hunter2", "DB_PASSWORD=[REDACTED]",
       {{"assignment", 1}}},
      {"assignment rule takes a secret name", "PASSWORD=hunter2", "PASSWORD=[REDACTED]", {{"assignment", 1}}},
      {"the rest of the line after the value goes", "export API_KEY=\"two words\"", "export API_KEY=[REDACTED]",
       {{"assignment", 1}}},
      {"bearer scheme stays", "Authorization: Bearer abc.def", "Authorization: Bearer [REDACTED]",
       {{"assignment", 1}}},
      {"basic scheme stays as written", "authorization: basic dXNlcjpwYXNz", "authorization: basic [REDACTED]",
       {{"assignment", 1}}},
      {"blank value is left alone", "password:   ", "password:   ", {}},
      {"already redacted is not counted", "token=[REDACTED]", "token=[REDACTED]", {}},
      {"equals sign before the colon", "url=x password: y", "url=x password: y", {}},
      {"option with a value", "curl --token=abc123 https://x", "curl --token=[REDACTED] https://x",
       {{"assignment", 1}}},
      {"hyphenated option ending in a secret name", "app --db-password=x", "app --db-password=[REDACTED]",
       {{"assignment", 1}}},
      {"quoted token in a JSON line goes whole", "  \"key\": \"" + kGithub + "\",", "  \"key\": [REDACTED]",
       {{"github_token", 1}}},
      {"recognised value after an ordinary key", "AWS_ACCESS_KEY_ID=" + kAws, "AWS_ACCESS_KEY_ID=[REDACTED]",
       {{"aws_access_key", 1}}},
      {"ASCII white space between tokens is kept", "a\t  " + kAws + "  b", "a\t  [REDACTED]  b",
       {{"aws_access_key", 1}}},
      {"vertical tab does not cut tokens", "x\v" + kAws, "x\v" + kAws, {}},
      {"white space before the value is kept, Unicode included", "PASSWORD =\u00a0secret",
       "PASSWORD =\u00a0[REDACTED]", {{"assignment", 1}}},
      {"export prefixes, quotes and hyphens before the key", "  -'export export Secret' : v",
       "  -'export export Secret' : [REDACTED]", {{"assignment", 1}}},
      {"key lower-cased with full Unicode case mapping", "TO\u212AEN=abc", "TO\u212AEN=[REDACTED]",
       {{"assignment", 1}}},
      {"private key block through its END line", "-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nAKIAbody\n"
       "-----END RSA PRIVATE KEY-----\nls",
       "[REDACTED]\nls", {{"private_key", 1}}},
      {"private key without END runs to the end", "x\n-----begin openssh private key-----\nb3Bl password=x\n",
       "x\n[REDACTED]\n", {{"private_key", 1}}},
      {"private key without END and without final line end", "-----BEGIN PRIVATE KEY-----\nMII",
       "[REDACTED]", {{"private_key", 1}}},
      {"private key BEGIN and END on one line", "echo \"-----BEGIN PRIVATE KEY-----MII-----END PRIVATE KEY-----\"\n" +
       kAws, "[REDACTED]\n[REDACTED]", {{"aws_access_key", 1}, {"private_key", 1}}},
      {"public key is not a private key", "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----",
       "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----", {}},
      {"counts sorted by kind", kGithub + "\nPASSWORD=a\n" + kAws + " " + kGithub + "\n",
       "[REDACTED]\nPASSWORD=[REDACTED]\n[REDACTED] [REDACTED]\n",
       {{"assignment", 1}, {"aws_access_key", 1}, {"github_token", 2}}},
  };
}

// Credentials that commands, configuration and traces commonly hold, each with a near miss
// that must come through as it was.
std::vector<Case> credential_cases() {
  const std::string stripe = "sk_live_" + std::string(24, 'x');
  return {
      {"password in a URL", "psql postgres://app:s3cr3t@db.internal:5432/app",
       "psql postgres://app:[REDACTED]@db.internal:5432/app", {{"assignment", 1}}},
      {"password in a URL after an ordinary key", "DATABASE_URL=mysql://u:p%40ss@h/db",
       "DATABASE_URL=mysql://u:[REDACTED]@h/db", {{"assignment", 1}}},
      {"token as the password of a clone URL", "git clone https://oauth2:tok3n@gitlab.com/g/r.git",
       "git clone https://oauth2:[REDACTED]@gitlab.com/g/r.git", {{"assignment", 1}}},
      {"token as the user of a clone URL", "git clone https://" + kGithub + "@github.com/o/r.git",
       "git clone https://[REDACTED]@github.com/o/r.git", {{"github_token", 1}}},
      {"near miss: a user name alone, a port, an @ in the path",
       "git clone ssh://git@github.com/o/r.git https://bob@host/x http://host:8080/a@b:c",
       "git clone ssh://git@github.com/o/r.git https://bob@host/x http://host:8080/a@b:c", {}},
      {"curl -u user:password", "curl -u admin:hunter2 https://x", "curl -u admin:[REDACTED] https://x",
       {{"assignment", 1}}},
      {"curl --user= and attached -u", "curl --user=admin:pw -uroot:pw2 -U p:q https://x",
       "curl --user=admin:[REDACTED] -uroot:[REDACTED] -U p:[REDACTED] https://x", {{"assignment", 3}}},
      {"curl -u with a token as the user", "curl -u " + kGithub + " https://x", "curl -u [REDACTED] https://x",
       {{"github_token", 1}}},
      {"near miss: curl -u without a password, -u of other programs",
       "curl -u admin https://x; docker run -u 1000:1000 img; sort -u a:b",
       "curl -u admin https://x; docker run -u 1000:1000 img; sort -u a:b", {}},
      {"mysql -pSECRET", "mysql -h db -uroot -pS3cret app", "mysql -h db -uroot -p[REDACTED] app",
       {{"assignment", 1}}},
      {"near miss: -p of other programs and mysql's prompting -p", "ssh -p2222 h; mkdir -p /x; mysql -p app",
       "ssh -p2222 h; mkdir -p /x; mysql -p app", {}},
      {"--password X and -token X", "pg_restore --password hunter2 -d app; vault login -token s.abc",
       "pg_restore --password [REDACTED] -d app; vault login -token [REDACTED]", {{"assignment", 2}}},
      {"near miss: options that name no secret value",
       "docker login --password-stdin < f; psql --no-password app; app --token -v",
       "docker login --password-stdin < f; psql --no-password app; app --token -v", {}},
      {"sshpass -p with a quoted password", "sshpass -p 'pass word' ssh root@h",
       "sshpass -p '[REDACTED]' ssh root@h", {{"assignment", 1}}},
      {"sshpass -pSECRET", "sshpass -pS3cret ssh h", "sshpass -p[REDACTED] ssh h", {{"assignment", 1}}},
      {"bearer token as a curl header", "curl -H 'Authorization: Bearer abc123opaque' https://api",
       "curl -H 'Authorization: Bearer [REDACTED]' https://api", {{"assignment", 1}}},
      {"bearer token without a blank after the colon", "curl -H \"Authorization:Bearer abc\" https://api",
       "curl -H \"Authorization:Bearer [REDACTED]\" https://api", {{"assignment", 1}}},
      {"bearer token in curl's trace", "> Authorization: Bearer abc123opaque",
       "> Authorization: Bearer [REDACTED]", {{"assignment", 1}}},
      {"proxy authorization", "curl -H 'Proxy-Authorization: Basic dTpw' x",
       "curl -H 'Proxy-Authorization: Basic [REDACTED]' x", {{"assignment", 1}}},
      {"near miss: bearer in prose, a challenge header", "the bearer of news\n< WWW-Authenticate: Bearer realm=\"api\"",
       "the bearer of news\n< WWW-Authenticate: Bearer realm=\"api\"", {}},
      {"JSON on one line", "{\"user\": \"bob\", \"password\": \"hunter 2\", \"n\": 1}",
       "{\"user\": \"bob\", \"password\": \"[REDACTED]\", \"n\": 1}", {{"assignment", 1}}},
      {"compact JSON in a curl body", "curl -d '{\"username\":\"bob\",\"client_secret\":\"x\\\"y\"}' https://x",
       "curl -d '{\"username\":\"bob\",\"client_secret\":\"[REDACTED]\"}' https://x", {{"assignment", 1}}},
      {"near miss: JSON keys that only contain a secret name",
       "{\"password_policy\": \"strict\", \"token_type\": \"bearer\", \"max_tokens\": 5}",
       "{\"password_policy\": \"strict\", \"token_type\": \"bearer\", \"max_tokens\": 5}", {}},
      {"blanks around the equals sign", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       "aws_secret_access_key = [REDACTED]", {{"assignment", 1}}},
      {"near miss: an ordinary key with blanks", "region = us-east-1\noutput = json",
       "region = us-east-1\noutput = json", {}},
      {"a secret name after another key", "kubectl create secret generic s --from-literal=password=abc",
       "kubectl create secret generic s --from-literal=password=[REDACTED]", {{"assignment", 1}}},
      {"Rails secret key base", "SECRET_KEY_BASE=0123abcdef bin/rails s", "SECRET_KEY_BASE=[REDACTED] bin/rails s",
       {{"assignment", 1}}},
      {"Stripe, GitLab and a Slack webhook", "STRIPE_KEY=" + stripe + " glpat-abcdefghijklmnopqrst\n"
       "curl -X POST https://hooks.slack.com/services/T000/B000/XXXX",
       "STRIPE_KEY=[REDACTED] [REDACTED]\ncurl -X POST [REDACTED]", {{"assignment", 2}, {"slack_token", 1}}},
      {"near miss: short and test keys, other Slack addresses",
       "sk_live_short sk_test_abcdefghijklmnop glpat- https://slack.com/api/x",
       "sk_live_short sk_test_abcdefghijklmnop glpat- https://slack.com/api/x", {}},
      {"Kubernetes Secret as kubectl prints it",
       "apiVersion: v1\ndata:\n  password: cGFzc3dvcmQ=\n  username: YWRtaW4=\n"
       "  tls.key: LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0t\nkind: Secret\nmetadata:\n  name: db\ntype: Opaque\n",
       "apiVersion: v1\ndata:\n  password: [REDACTED]\n  username: [REDACTED]\n"
       "  tls.key: [REDACTED]\nkind: Secret\nmetadata:\n  name: db\ntype: Opaque\n", {{"assignment", 3}}},
      {"Kubernetes Secret with stringData and a block value",
       "kind: Secret\nstringData:\n  config.yaml: |\n    user: a\n    pass: b\n  DB_NAME: app\ndata:\n  k: \"v\"\n",
       "kind: Secret\nstringData:\n  config.yaml: |\n    [REDACTED]\n    pass: [REDACTED]\n  DB_NAME: [REDACTED]\ndata:\n"
       "  k: \"[REDACTED]\"\n", {{"assignment", 4}}},
      {"Kubernetes Secret as JSON",
       "{\n    \"data\": {\n        \"username\": \"YWRtaW4=\"\n    },\n    \"kind\": \"Secret\"\n}",
       "{\n    \"data\": {\n        \"username\": \"[REDACTED]\"\n    },\n    \"kind\": \"Secret\"\n}",
       {{"assignment", 1}}},
      {"near miss: a ConfigMap's data after a Secret's document",
       "kind: Secret\ndata:\n  a: YQ==\n---\ndata:\n  LOG_LEVEL: info\n  DB_NAME: postgres\n  nginx.conf: |\n"
       "    server { listen 80; }\nkind: ConfigMap\n",
       "kind: Secret\ndata:\n  a: [REDACTED]\n---\ndata:\n  LOG_LEVEL: info\n  DB_NAME: postgres\n  nginx.conf: |\n"
       "    server { listen 80; }\nkind: ConfigMap\n", {{"assignment", 1}}},
  };
}

// More credential forms of commands, configuration files, headers and tokens. Each loses its
// secret, and the rest of the line stays as it was.
std::vector<Case> more_credential_cases() {
  const std::string tls_key = "LS0tLS1CRUdJTiBQUklWQVRFIEtFWS0tLS0tCk1JSUV2UUlCQURBTkJn";
  return {
      {"URL passwords holding #, ? and /",
       "psql postgres://admin:abc#def@db/x\nDATABASE_URL=mysql://u:p?w@h/db\ngit clone https://u:a/b@git.example/r.git",
       "psql postgres://admin:[REDACTED]@db/x\nDATABASE_URL=mysql://u:[REDACTED]@h/db\n"
       "git clone https://u:[REDACTED]@git.example/r.git",
       {{"assignment", 3}}},
      {"a passphrase of plain words after a colon, also when it reads as a sentence",
       "password: correct horse battery staple\ndb_pass: Purple Monkey Dishwasher Rain\n"
       "password: correct horse battery staple.\nDB_PASSWORD: blue whale sings loudly.\nsecret: the cake is a lie\n"
       "api_key: this is not the key!",
       "password: [REDACTED]\ndb_pass: [REDACTED]\npassword: [REDACTED]\nDB_PASSWORD: [REDACTED]\nsecret: [REDACTED]\n"
       "api_key: [REDACTED]",
       {{"assignment", 6}}},
      {"option values on lines that open with a capitalised word",
       "Retrying mysql --password VALUE\nRunning command: mysql --password VALUE\n"
       "Connecting to db with --password VALUE and --user root\nVBoxManage controlvm vm1 --password VALUE\n"
       "Connecting with --password hunter2 to db\nRetrying mysql --password s3cret --user root",
       "Retrying mysql --password [REDACTED]\nRunning command: mysql --password [REDACTED]\n"
       "Connecting to db with --password [REDACTED] and --user root\nVBoxManage controlvm vm1 --password [REDACTED]\n"
       "Connecting with --password [REDACTED] to db\nRetrying mysql --password [REDACTED] --user root",
       {{"assignment", 6}}},
      {"curl's -u after options without a value", "curl -su user:pw https://x; curl -sSu user:pw2 x; curl -fsSLuadm:pw3 x",
       "curl -su user:[REDACTED] https://x; curl -sSu user:[REDACTED] x; curl -fsSLuadm:[REDACTED] x",
       {{"assignment", 3}}},
      {"docker login", "docker login -p PW reg.example; docker login -u bob -pPW2 reg; podman login --password PW3 reg",
       "docker login -p [REDACTED] reg.example; docker login -u bob -p[REDACTED] reg; podman login --password [REDACTED] reg",
       {{"assignment", 3}}},
      {"a setting named like a secret, with a colon",
       "db_password: PW\nDB_PASSWORD: PW two\n  - smtp_pass: 'x y'\nspring.datasource.password: z",
       "db_password: [REDACTED]\nDB_PASSWORD: [REDACTED]\n  - smtp_pass: [REDACTED]\nspring.datasource.password: [REDACTED]",
       {{"assignment", 4}}},
      {"JSON members named in one word",
       "{\"AccessKeyId\": \"id\", \"SecretAccessKey\": \"wJalr/K7\", \"SessionToken\": \"FwoG\"}\n"
       "    \"privateKey\": \"abc\",",
       "{\"AccessKeyId\": \"id\", \"SecretAccessKey\": \"[REDACTED]\", \"SessionToken\": \"[REDACTED]\"}\n"
       "    \"privateKey\": \"[REDACTED]\",",
       {{"assignment", 3}}},
      {"a Secret's TLS key without its data line", "  tls.key: " + tls_key + "\n  \"tls.key\": \"" + tls_key + "\",",
       "  tls.key: [REDACTED]\n  \"tls.key\": \"[REDACTED]\",", {{"assignment", 2}}},
      {"password options of database, directory and file-share clients",
       "redis-cli -h cache -a S3cret ping\nsqlcmd -S db -U sa -P 'Pa55 w0rd' -Q \"select 1\"\n"
       "ldapsearch -x -D cn=admin,dc=ex -w S3cret -b dc=ex\nldappasswd -x -D cn=a -wS3cret -a old -s new uid=bob\n"
       "smbclient //fs/share -U 'CORP\\bob%S3cret'\nsmbclient -L fs --user=bob%pw",
       "redis-cli -h cache -a [REDACTED] ping\nsqlcmd -S db -U sa -P '[REDACTED]' -Q \"select 1\"\n"
       "ldapsearch -x -D cn=admin,dc=ex -w [REDACTED] -b dc=ex\n"
       "ldappasswd -x -D cn=a -w[REDACTED] -a [REDACTED] -s [REDACTED] uid=bob\n"
       "smbclient //fs/share -U 'CORP\\bob%[REDACTED]'\nsmbclient -L fs --user=bob%[REDACTED]",
       {{"assignment", 8}}},
      {"openssl's pass: and -k", "openssl pkcs12 -export -in c.pem -out c.p12 -passout pass:S3cret\n"
       "openssl enc -aes-256-cbc -k S3cret -in f",
       "openssl pkcs12 -export -in c.pem -out c.p12 -passout pass:[REDACTED]\nopenssl enc -aes-256-cbc -k [REDACTED] -in f",
       {{"assignment", 2}}},
      {"htpasswd in batch mode", "htpasswd -b /etc/.htpasswd admin S3cret\nhtpasswd -nb admin pw2\n"
       "htpasswd -B -C 10 -bc f admin pw3",
       "htpasswd -b /etc/.htpasswd admin [REDACTED]\nhtpasswd -nb admin [REDACTED]\nhtpasswd -B -C 10 -bc f admin [REDACTED]",
       {{"assignment", 3}}},
      {"SQL statements that set a password",
       "psql -c \"ALTER USER app WITH PASSWORD 'S3cret';\"\nCREATE ROLE r LOGIN ENCRYPTED PASSWORD 'a b';\n"
       "mysql -e \"CREATE USER 'bob'@'%' IDENTIFIED BY 'pw'\"\n"
       "ALTER USER 'root'@'localhost' IDENTIFIED WITH caching_sha2_password BY 'pw2';\n"
       "SET PASSWORD FOR 'bob'@'%' = 'pw3';",
       "psql -c \"ALTER USER app WITH PASSWORD '[REDACTED]';\"\nCREATE ROLE r LOGIN ENCRYPTED PASSWORD '[REDACTED]';\n"
       "mysql -e \"CREATE USER 'bob'@'%' IDENTIFIED BY '[REDACTED]'\"\n"
       "ALTER USER 'root'@'localhost' IDENTIFIED WITH caching_sha2_password BY '[REDACTED]';\n"
       "SET PASSWORD FOR 'bob'@'%' = '[REDACTED]';",
       {{"assignment", 5}}},
      {".netrc on one line and on several",
       "machine api.example.com login bob password S3cret\nmachine h\n  login bob\n  password pw2\n",
       "machine api.example.com login bob password [REDACTED]\nmachine h\n  login bob\n  password [REDACTED]\n",
       {{"assignment", 2}}},
      {".pgpass lines", "db.example.com:5432:app:app:S3cret\ndb:*:*:postgres:a\\:b\necho 'localhost:5432:*:u:pw' >> ~/.pgpass",
       "db.example.com:5432:app:app:[REDACTED]\ndb:*:*:postgres:[REDACTED]\necho 'localhost:5432:*:u:[REDACTED]' >> ~/.pgpass",
       {{"assignment", 3}}},
      {"environment names for passwords",
       "export SMTP_PASS=a\nDB_PASS=b ./run\nMYSQL_PWD=c\nLDAP_PASSWD=d\nSSHPASS=e sshpass -e ssh h\nsmtpPass=f",
       "export SMTP_PASS=[REDACTED]\nDB_PASS=[REDACTED] ./run\nMYSQL_PWD=[REDACTED]\nLDAP_PASSWD=[REDACTED]\n"
       "SSHPASS=[REDACTED] sshpass -e ssh h\nsmtpPass=[REDACTED]",
       {{"assignment", 6}}},
      {"cookies and API keys in headers",
       "Cookie: sid=abc; theme=dark\ncurl -H 'Cookie: sid=abc; theme=dark' https://x\n"
       "curl -H \"X-Api-Key: k1\" https://x\nX-Api-Key: k2\n> Cookie: sid=abc\n< Set-Cookie: sid=def; Path=/",
       "Cookie: [REDACTED]\ncurl -H 'Cookie: [REDACTED]' https://x\ncurl -H \"X-Api-Key: [REDACTED]\" https://x\n"
       "X-Api-Key: [REDACTED]\n> Cookie: [REDACTED]\n< Set-Cookie: [REDACTED]",
       {{"assignment", 6}}},
      {"Azure connection strings",
       "az storage blob list --connection-string \"DefaultEndpointsProtocol=https;AccountName=acct;"
       "AccountKey=abc+/def==;EndpointSuffix=core.windows.net\"",
       "az storage blob list --connection-string \"DefaultEndpointsProtocol=https;AccountName=acct;"
       "AccountKey=[REDACTED];EndpointSuffix=core.windows.net\"",
       {{"assignment", 1}}},
      {"keys named for what they hold, blanks around the equals sign included",
       "ENCRYPTION_KEY=9f86d081884c7d65\nRAILS_MASTER_KEY=4f1c9e0d2b7a bin/rails s\nAPP_KEY = \"base64:Zm9vYmFyYmF6cXV4\"\n"
       "export JWT_SIGNING_KEY=hs256-n0t-public\n  encryptionKey: c2VjcmV0LWtleS0x\nNEW_RELIC_LICENSE_KEY=eu01xx0123456789",
       "ENCRYPTION_KEY=[REDACTED]\nRAILS_MASTER_KEY=[REDACTED] bin/rails s\nAPP_KEY = \"[REDACTED]\"\n"
       "export JWT_SIGNING_KEY=[REDACTED]\n  encryptionKey: [REDACTED]\nNEW_RELIC_LICENSE_KEY=[REDACTED]",
       {{"assignment", 6}}},
      {"password directives of configuration files",
       "requirepass foobared-2\nmasterauth s3cr3t-replica\nredis-cli CONFIG SET requirepass \"n3w pw\"\n"
       "redis-server --port 6380 --requirepass hunter2\n<add key=\"DbPassword\" value=\"P@ss w0rd\"/>\n"
       "  <add key=\"Smtp.ApiKey\" value=\"k-123\" />\n    <password>M4ven-Pw</password>",
       "requirepass [REDACTED]\nmasterauth [REDACTED]\nredis-cli CONFIG SET requirepass \"[REDACTED]\"\n"
       "redis-server --port 6380 --requirepass [REDACTED]\n<add key=\"DbPassword\" value=\"[REDACTED]\"/>\n"
       "  <add key=\"Smtp.ApiKey\" value=\"[REDACTED]\" />\n    <password>[REDACTED]</password>",
       {{"assignment", 7}}},
      {"passwords fed to a program's standard input",
       "echo 'S3cret' | sudo -S apt-get update\necho pw1 | sudo -S -u postgres psql\necho 'bob:N3wPass' | chpasswd\n"
       "cd /tmp && echo \"alice:pw2\" | sudo chpasswd\nprintf '%s' 'tok3n' | docker login -u bob --password-stdin reg\n"
       "echo -n 'MyP4ss' | base64\nread -s DB_PW <<< 'hunter2'\nread -rs PW <<<\"x y\"\nchpasswd <<< 'carol:pw3'\n"
       "echo R0ot | passwd --stdin root\nprintf 'pw4\\n' | sudo -S -v\necho pw5|sudo -S true\n"
       "printf '%s\\n' \"$PW\" | sudo -S -v",
       "echo '[REDACTED]' | sudo -S apt-get update\necho [REDACTED] | sudo -S -u postgres psql\n"
       "echo 'bob:[REDACTED]' | chpasswd\ncd /tmp && echo \"alice:[REDACTED]\" | sudo chpasswd\n"
       "printf '%s' '[REDACTED]' | docker login -u bob --password-stdin reg\necho -n '[REDACTED]' | base64\n"
       "read -s DB_PW <<< '[REDACTED]'\nread -rs PW <<<\"[REDACTED]\"\nchpasswd <<< 'carol:[REDACTED]'\n"
       "echo [REDACTED] | passwd --stdin root\nprintf '[REDACTED]' | sudo -S -v\necho [REDACTED]|sudo -S true\n"
       "printf '%s\\n' \"$PW\" | sudo -S -v",
       {{"assignment", 12}}},
      {"passwords fed on standard input after a prompt, in a trace, a Dockerfile or a quoted command",
       "alice@host:~$ echo 'PW1' | sudo -S ls\nroot@web-01:/srv# echo pw2 | sudo -S systemctl restart api\n"
       "[alice@host ~]$ echo pw3 | sudo -S ls\n+ echo pw4 | sudo -S ls\nRUN echo 'root:pw5' | chpasswd\n"
       "bash -c \"echo 'root:pw6' | chpasswd\"\nssh host \"echo pw7 | sudo -S reboot\"\n"
       "(venv) bob@build:~/src$ printf '%s\\n' pw8 | docker login -u bob --password-stdin reg\n"
       "[root@web-01 srv]# echo pw9 | passwd --stdin root\n++ echo pw10 | sudo -S id\n"
       "alice@host:~$ chpasswd <<< 'bob:pw11'\nsudo sh -c 'echo pw12 | sudo -S true'\n"
       "docker exec -it web bash -c \"echo 'root:pw13' | chpasswd && echo ok\"",
       "alice@host:~$ echo '[REDACTED]' | sudo -S ls\nroot@web-01:/srv# echo [REDACTED] | sudo -S systemctl restart api\n"
       "[alice@host ~]$ echo [REDACTED] | sudo -S ls\n+ echo [REDACTED] | sudo -S ls\nRUN echo 'root:[REDACTED]' | chpasswd\n"
       "bash -c \"echo 'root:[REDACTED]' | chpasswd\"\nssh host \"echo [REDACTED] | sudo -S reboot\"\n"
       "(venv) bob@build:~/src$ printf '%s\\n' [REDACTED] | docker login -u bob --password-stdin reg\n"
       "[root@web-01 srv]# echo [REDACTED] | passwd --stdin root\n++ echo [REDACTED] | sudo -S id\n"
       "alice@host:~$ chpasswd <<< 'bob:[REDACTED]'\nsudo sh -c 'echo [REDACTED] | sudo -S true'\n"
       "docker exec -it web bash -c \"echo 'root:[REDACTED]' | chpasswd && echo ok\"",
       {{"assignment", 13}}},
      {"passwords given to a subcommand by their place",
       "rabbitmqctl add_user admin Adm1nPw\nrabbitmqctl change_password guest n3w-guest\n"
       "mc alias set minio http://127.0.0.1:9000 minioadmin M1n10secret\nmc config host add s3 https://s3.example AKID SKEY\n"
       "az login -u ops@example.com -p Az-Pa55\naz login --service-principal -u 0000-app -p spS3cret --tenant t1",
       "rabbitmqctl add_user admin [REDACTED]\nrabbitmqctl change_password guest [REDACTED]\n"
       "mc alias set minio http://127.0.0.1:9000 minioadmin [REDACTED]\nmc config host add s3 https://s3.example AKID [REDACTED]\n"
       "az login -u ops@example.com -p [REDACTED]\naz login --service-principal -u 0000-app -p [REDACTED] --tenant t1",
       {{"assignment", 6}}},
      {"command lines that set a secret in a configuration",
       "aws configure set aws_secret_access_key wJalrXUtnFEMI/K7MDENG\naws configure set aws_session_token FwoGZXIvYXdz\n"
       "git config --global user.password hunter2\nnpm config set //registry.example.com/:_authToken opaque-1",
       "aws configure set aws_secret_access_key [REDACTED]\naws configure set aws_session_token [REDACTED]\n"
       "git config --global user.password [REDACTED]\nnpm config set //registry.example.com/:_authToken [REDACTED]",
       {{"assignment", 4}}},
      {"tokens of npm, Sentry and age, and chat services' secret addresses",
       "SENTRY=sntrys_eyJpYXQiOjE3MDAwMDAwMDB9_abcdefghijklmnopqrstuvwxyz012345\n"
       "AGE-SECRET-KEY-1QPZRY9X8GF2TVDW0S3JN54KHCE6MUA7LQPZRY9X8GF2TVDW0S3JN54KHCE6MUA7LQPZRY9X8GF\n"
       "//registry.npmjs.org/:_authToken=npm_abcdefghijklmnopqrstuvwxyz0123456789\n"
       "//gitlab.example.com/api/v4/projects/42/packages/npm/:_authToken=glrt-0pAqUe\n"
       "curl -d '{\"content\":\"up\"}' https://discord.com/api/webhooks/123456789012345678/AbCdEf-GhIjKl_mnop\n"
       "curl -s \"https://api.telegram.org/bot123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw/sendMessage?chat_id=42&text=ok\"\n"
       "TG=987654321:AAF-abcdefghijklmnopqrstuvwxyz012345\n"
       "  webhook_url: https://hooks.slack.com/services/T0123ABCD/B0456EFGH/abcdefghijklmnop",
       "SENTRY=[REDACTED]\n[REDACTED]\n//registry.npmjs.org/:_authToken=[REDACTED]\n"
       "//gitlab.example.com/api/v4/projects/42/packages/npm/:_authToken=[REDACTED]\n"
       "curl -d '{\"content\":\"up\"}' [REDACTED]\ncurl -s [REDACTED]\nTG=[REDACTED]\n  webhook_url: [REDACTED]",
       {{"assignment", 7}, {"slack_token", 1}}},
      {"base64 secrets in a Secret on one line of JSON and in a Docker configuration",
       "{\"apiVersion\":\"v1\",\"data\":{\"password\":\"UzNjcmV0\",\"username\":\"YWRtaW4=\"},\"kind\":\"Secret\","
       "\"metadata\":{\"name\":\"db-creds\"},\"type\":\"Opaque\"}\n"
       "{\"data\":{\"api\":\"dG9rZW4tMQ==\"},\"kind\":\"Secret\"}\n"
       "{\"auths\":{\"registry.example.com\":{\"auth\":\"Ym9iOlMzY3JldA==\"}}}\n      \"auth\": \"YWxpY2U6cHcy\"",
       "{\"apiVersion\":\"v1\",\"data\":{\"password\":\"[REDACTED]\",\"username\":\"[REDACTED]\"},\"kind\":\"Secret\","
       "\"metadata\":{\"name\":\"db-creds\"},\"type\":\"Opaque\"}\n"
       "{\"data\":{\"api\":\"[REDACTED]\"},\"kind\":\"Secret\"}\n"
       "{\"auths\":{\"registry.example.com\":{\"auth\":\"[REDACTED]\"}}}\n      \"auth\": \"[REDACTED]\"",
       {{"assignment", 5}}},
      {"the forms caught before stay caught",
       "PASS=hunter2 ./deploy.sh\ndb_pass: S3cret\nsshpass -p 'pw 1' ssh h\napp --password hunter2\nmysql -uroot -pS3cret\n"
       "psql postgres://app:pw2@db/app\nffmpeg -i in.mp4 --password pw3",
       "PASS=[REDACTED] ./deploy.sh\ndb_pass: [REDACTED]\nsshpass -p '[REDACTED]' ssh h\napp --password [REDACTED]\n"
       "mysql -uroot -p[REDACTED]\npsql postgres://app:[REDACTED]@db/app\nffmpeg -i in.mp4 --password [REDACTED]",
       {{"assignment", 7}}},
      {"service tokens by their prefixes",
       "HF=hf_abcdefghijklmnopqrstuvwxyzABCDEFGH SG.abcdefghijklmnopqrstuv.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ\n"
       "vault login hvs.CAESIJ1abcdefghijklmnopqrstuvwxyz; shpat_0123456789abcdef0123456789abcdef\n"
       "twine upload -p pypi-AgEIcHlwaS5vcmcCJGFiY2RlZmdoLWlqa2wtbW5vcC1x dist/*\n"
       "doctl auth init -t dop_v1_0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n"
       "Authorization header ya29.a0AfH6SMBabcdefghijklmnopqrstuvwxyz0123",
       "HF=[REDACTED] [REDACTED]\nvault login [REDACTED] [REDACTED]\ntwine upload -p [REDACTED] dist/*\n"
       "doctl auth init -t [REDACTED]\nAuthorization header [REDACTED]",
       {{"assignment", 7}}},
  };
}

// Secrets beside the ordinary lines of the same form, which come through byte for byte: keys
// that only end like a password program's name, commands under a build step of `docker build`
// or in the lines that tell of its failure, commands after zsh's prompt, and passphrases named
// as such.
std::vector<Case> secret_and_lookalike_cases() {
  // What a failed build prints of ordinary commands, and of one whose option stands last before
  // the builder's own words.
  const std::string failed_ordinary_steps =
      " => ERROR [2/3] RUN make -j4                                             12.3s\n"
      "ERROR: failed to solve: process \"/bin/sh -c apt-get install -y curl\" did not complete successfully: "
      "exit code: 100\n#6 ERROR: process \"/bin/sh -c npm ci\" did not complete successfully: exit code: 1\n"
      "The command '/bin/sh -c make -j4' returned a non-zero code: 2\n"
      "#7 ERROR: process \"/bin/sh -c echo hi | tee /etc/motd\" did not complete successfully: exit code: 1\n"
      "ERROR: process \"/bin/bash -o pipefail -c curl -fsSL https://x | sh\" did not complete successfully: "
      "exit code: 22\n"
      "The command '/bin/sh -c echo 'a b' | tr a-z A-Z' returned a non-zero code: 1\n"
      "ERROR: process \"/bin/sh -c app --password\" did not complete successfully: exit code: 2\n"
      " => ERROR [internal] load metadata for docker.io/library/node:20                0.5s\n"
      "------\n > [2/3] RUN make -j4:\n------\n   2 |     RUN apt-get install -y curl\n   3 | >>> RUN npm ci\n"
      "   4 |\n12 | echo 3 | tee n";
  return {
      {"a sentence after a key that only ends like a password program's name",
       "dbpasswd: correct horse battery staple.\nrootpasswd: all authentication tokens updated successfully.\n"
       "Passwd: correct horse battery staple.",
       "dbpasswd: [REDACTED]\nrootpasswd: [REDACTED]\nPasswd: [REDACTED]", {{"assignment", 3}}},
      {"password programs' own messages",
       "chpasswd: line 1: user 'bob' does not exist\nchgpasswd: line 2: group 'ops' does not exist\n"
       "htpasswd: password verification error\nkpasswd: Password incorrect while getting initial ticket",
       "chpasswd: line 1: user 'bob' does not exist\nchgpasswd: line 2: group 'ops' does not exist\n"
       "htpasswd: password verification error\nkpasswd: Password incorrect while getting initial ticket", {}},
      {"passwords fed on standard input under a build step",
       "Step 3/7 : RUN echo 'root:pw1' | chpasswd\nStep 2 : RUN chpasswd <<< 'bob:pw2'\n"
       "#5 [2/3] RUN echo 'root:pw3' | chpasswd\n#7 [build 2/5] RUN echo pw4 | sudo -S apt-get update\n"
       "#9 [linux/amd64 build 3/5] RUN printf '%s' pw5 | docker login -u bob --password-stdin reg\n"
       " => [2/3] RUN echo 'root:pw6' | chpasswd                                0.4s\n"
       " => CACHED [3/4] RUN echo pw7 | sudo -S true",
       "Step 3/7 : RUN echo 'root:[REDACTED]' | chpasswd\nStep 2 : RUN chpasswd <<< 'bob:[REDACTED]'\n"
       "#5 [2/3] RUN echo 'root:[REDACTED]' | chpasswd\n#7 [build 2/5] RUN echo [REDACTED] | sudo -S apt-get update\n"
       "#9 [linux/amd64 build 3/5] RUN printf '%s' [REDACTED] | docker login -u bob --password-stdin reg\n"
       " => [2/3] RUN echo 'root:[REDACTED]' | chpasswd                                0.4s\n"
       " => CACHED [3/4] RUN echo [REDACTED] | sudo -S true",
       {{"assignment", 7}}},
      {"build steps of ordinary commands and their output",
       "Step 3/7 : RUN apt-get install -y curl\n#5 [2/3] RUN echo hi | tee /etc/motd\n"
       "#5 0.215 passwd: password updated successfully\n => [internal] load build definition from Dockerfile  0.0s\n"
       "#8 [3/4] COPY . /app\nStep 4/7 : COPY echo /app\nStep 3/7: RUN echo x | tee y",
       "Step 3/7 : RUN apt-get install -y curl\n#5 [2/3] RUN echo hi | tee /etc/motd\n"
       "#5 0.215 passwd: password updated successfully\n => [internal] load build definition from Dockerfile  0.0s\n"
       "#8 [3/4] COPY . /app\nStep 4/7 : COPY echo /app\nStep 3/7: RUN echo x | tee y",
       {}},
      {"passwords fed on standard input in a failed build step's command",
       " => ERROR [2/3] RUN echo 'root:pw1' | chpasswd                                0.3s\n"
       "ERROR: failed to solve: process \"/bin/sh -c echo 'root:pw2' | chpasswd\" did not complete successfully: "
       "exit code: 1\n#6 ERROR: process \"/bin/sh -c echo pw3 | sudo -S true\" did not complete successfully\n"
       "The command '/bin/sh -c echo pw4 | passwd --stdin root' returned a non-zero code: 1\n"
       "The command '/bin/sh -c echo 'root:pw5' | chpasswd' returned a non-zero code: 1\n"
       "#8 ERROR: process \"sh -c chpasswd <<< 'bob:pw6'\" did not complete successfully: exit code: 1\n"
       "#9 ERROR: process \"/bin/bash -o pipefail -c printf '%s' pw7 | docker login -u bob --password-stdin reg\" "
       "did not complete successfully: exit code: 1\n"
       "ERROR: process \"/bin/sh -c echo \\\"root:pw8\\\" | chpasswd\" did not complete successfully: exit code: 1\n"
       "The command '/bin/sh -c echo '\\''root:pw9'\\'' | chpasswd' returned a non-zero code: 1\n"
       "------\n > [2/3] RUN echo 'root:pw10' | chpasswd:\n > [3/3] RUN echo pw11 | sudo -S true:\n------\n"
       "   2 |     RUN echo pw12 | sudo -S true\n   3 | >>> RUN echo 'root:pw13' | chpasswd\n",
       " => ERROR [2/3] RUN echo 'root:[REDACTED]' | chpasswd                                0.3s\n"
       "ERROR: failed to solve: process \"/bin/sh -c echo 'root:[REDACTED]' | chpasswd\" did not complete "
       "successfully: exit code: 1\n"
       "#6 ERROR: process \"/bin/sh -c echo [REDACTED] | sudo -S true\" did not complete successfully\n"
       "The command '/bin/sh -c echo [REDACTED] | passwd --stdin root' returned a non-zero code: 1\n"
       "The command '/bin/sh -c echo 'root:[REDACTED]' | chpasswd' returned a non-zero code: 1\n"
       "#8 ERROR: process \"sh -c chpasswd <<< 'bob:[REDACTED]'\" did not complete successfully: exit code: 1\n"
       "#9 ERROR: process \"/bin/bash -o pipefail -c printf '%s' [REDACTED] | docker login -u bob "
       "--password-stdin reg\" did not complete successfully: exit code: 1\n"
       "ERROR: process \"/bin/sh -c echo \\\"root:[REDACTED]\\\" | chpasswd\" did not complete successfully: "
       "exit code: 1\n"
       "The command '/bin/sh -c echo '\\''root:[REDACTED]'\\'' | chpasswd' returned a non-zero code: 1\n"
       "------\n > [2/3] RUN echo 'root:[REDACTED]' | chpasswd:\n > [3/3] RUN echo [REDACTED] | sudo -S true:\n"
       "------\n   2 |     RUN echo [REDACTED] | sudo -S true\n   3 | >>> RUN echo 'root:[REDACTED]' | chpasswd\n",
       {{"assignment", 13}}},
      {"failed build steps of ordinary commands, and the builder's words after the command", failed_ordinary_steps,
       failed_ordinary_steps, {}},
      // Quoted commands after one on the line that never closes: read from its own start, that one
      // pairs up the later one's quotes otherwise.
      {"a password for sudo -S in a quoted command after one that never closes",
       "Step 3/7 : RUN '/bin/sh -c apt-get update ; '/bin/sh -c echo 'hunter2' | sudo -S true' returned a non-zero "
       "code: 1",
       "Step 3/7 : RUN '/bin/sh -c apt-get update ; '/bin/sh -c echo '[REDACTED]' | sudo -S true' returned a "
       "non-zero code: 1",
       {{"assignment", 1}}},
      {"a password for chpasswd in a quoted command after one that never closes",
       "The command '/bin/sh -c cat <<EOF The command '/bin/sh -c echo 'root:hunter2' | chpasswd' returned a non-zero "
       "code: 1",
       "The command '/bin/sh -c cat <<EOF The command '/bin/sh -c echo 'root:[REDACTED]' | chpasswd' returned a "
       "non-zero code: 1",
       {{"assignment", 1}}},
      {"a password for passwd --stdin in a quoted command after one that never closes",
       "The command '/bin/sh -c make ; '/bin/sh -c echo 'hunter2' | passwd --stdin root' returned a non-zero code: 1",
       "The command '/bin/sh -c make ; '/bin/sh -c echo '[REDACTED]' | passwd --stdin root' returned a non-zero "
       "code: 1",
       {{"assignment", 1}}},
      {"a password printed for --password-stdin in a quoted command after one that never closes",
       "The command 'sh -c make ; 'sh -c printf '%s' 'hunter2' | docker login -u bob --password-stdin reg' returned a "
       "non-zero code: 1",
       "The command 'sh -c make ; 'sh -c printf '%s' '[REDACTED]' | docker login -u bob --password-stdin reg' returned "
       "a non-zero code: 1",
       {{"assignment", 1}}},
      {"a password for sudo -S after shells' options, the earlier command never closing",
       "The command '/bin/bash -o pipefail -c make ; '/bin/bash -o pipefail -c echo -n 'hunter2' | sudo -S true' "
       "returned a non-zero code: 1",
       "The command '/bin/bash -o pipefail -c make ; '/bin/bash -o pipefail -c echo -n '[REDACTED]' | sudo -S true' "
       "returned a non-zero code: 1",
       {{"assignment", 1}}},
      {"mysql's attached password after a quoted word, the earlier command never closing",
       "The command '/bin/sh -c make ; '/bin/sh -c mysql -u 'root' -p'hunter2' app' returned a non-zero code: 1",
       "The command '/bin/sh -c make ; '/bin/sh -c mysql -u 'root' -p'[REDACTED]' app' returned a non-zero code: 1",
       {{"assignment", 1}}},
      {"docker login's password after a quoted word, the earlier command never closing",
       "The command '/bin/sh -c make ; '/bin/sh -c docker login -u 'bob' -p hunter2 reg' returned a non-zero code: 1",
       "The command '/bin/sh -c make ; '/bin/sh -c docker login -u 'bob' -p [REDACTED] reg' returned a non-zero "
       "code: 1",
       {{"assignment", 1}}},
      {"build log lines joined by a carriage return, the first quoted command never closing",
       "Step 3/7 : RUN '/bin/sh -c apt-get update\rStep 4/7 : RUN '/bin/sh -c echo 'hunter2' | sudo -S true' "
       "returned a non-zero code: 1",
       "Step 3/7 : RUN '/bin/sh -c apt-get update\rStep 4/7 : RUN '/bin/sh -c echo '[REDACTED]' | sudo -S true' "
       "returned a non-zero code: 1",
       {{"assignment", 1}}},
      {"passwords fed on standard input after zsh's prompt",
       "alice@host ~ % echo pw1 | sudo -S ls\nroot@web-01 /srv # echo 'bob:pw2' | chpasswd\n"
       "(venv) alice@MacBook-Pro src % echo pw3 | sudo -S id",
       "alice@host ~ % echo [REDACTED] | sudo -S ls\nroot@web-01 /srv # echo 'bob:[REDACTED]' | chpasswd\n"
       "(venv) alice@MacBook-Pro src % echo [REDACTED] | sudo -S id",
       {{"assignment", 3}}},
      {"ordinary commands after zsh's prompt", "alice@host ~ % echo hello | grep h\nalice@host ~ % ls -la\n"
       "bob@example.com 50 % done", "alice@host ~ % echo hello | grep h\nalice@host ~ % ls -la\n"
       "bob@example.com 50 % done", {}},
      {"a passphrase named as such",
       "passphrase: correct horse battery staple\nGPG_PASSPHRASE=s3cret gpg --batch -d f.gpg\n"
       "gpg --batch --pinentry-mode loopback --passphrase 'pw two' -d f.gpg\nexport PASSPHRASE=dup-pw\n"
       "gpg --batch --passphrase=pw3 -c f\n{\"passphrase\": \"pw four\"}",
       "passphrase: [REDACTED]\nGPG_PASSPHRASE=[REDACTED] gpg --batch -d f.gpg\n"
       "gpg --batch --pinentry-mode loopback --passphrase '[REDACTED]' -d f.gpg\nexport PASSPHRASE=[REDACTED]\n"
       "gpg --batch --passphrase=[REDACTED] -c f\n{\"passphrase\": \"[REDACTED]\"}",
       {{"assignment", 6}}},
      {"prompts and options that name a passphrase",
       "Enter passphrase for key '/root/.ssh/id_ed25519':\nEnter passphrase (empty for no passphrase):\n"
       "Enter same passphrase again:\nEnter passphrase:\ngpg: signing failed: Bad passphrase\n"
       "gpg --batch --passphrase-fd 0 -d f.gpg\npassphrase:",
       "Enter passphrase for key '/root/.ssh/id_ed25519':\nEnter passphrase (empty for no passphrase):\n"
       "Enter same passphrase again:\nEnter passphrase:\ngpg: signing failed: Bad passphrase\n"
       "gpg --batch --passphrase-fd 0 -d f.gpg\npassphrase:",
       {}},
  };
}

// Lines of everyday sessions, many close to a credential form: none is changed.
const std::vector<std::string> kOrdinaryLines = {
    "ls -la", "git log --pretty=format:%h", "kubectl get pods -o wide", "echo $PWD", "cd /var/lib",
    "grep -P pattern file", "ssh -p 2222 host", "docker login registry.example.com",
    "docker login -u bob registry.example.com", "docker run -p 8080:80 -u 1000:1000 nginx", "curl -sS https://x",
    "curl -sSL -o out.tgz https://example.com/x.tgz", "curl -sSu admin https://x", "mysql -p app", "mysql -u root -p",
    "password_policy: strict", "tls.crt: LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0tCk1JSUM=", "require_password: true",
    "use_token: false", "db_password:", "max_tokens: 1000", "PWD=/home/bob", "OLDPWD=/var/lib",
    "https://example.com:8443/path?email=a@b.com", "http://host:8080/a@b:c", "http://[::1]:8080/a@b",
    "redis-cli -h cache ping", "sqlcmd -S db -U sa -p", "ldapsearch -x -W -D cn=admin -b dc=example,dc=org",
    "smbclient -L fs -U bob", "openssl req -new -key k.pem -passin env:KEY_PASS -out r.csr",
    "openssl rsa -in k.pem -passin file:pw.txt", "htpasswd -c /etc/nginx/.htpasswd admin",
    "htpasswd -B -C 10 /etc/nginx/.htpasswd admin", "SELECT password_hash FROM users WHERE id = 1;",
    "ALTER TABLE users ADD COLUMN password text;", "grep -r password 'src/'", "12:30:45 fe80:0:0:0:1 aa:bb:cc:dd:ee:ff",
    "root:x:0:0:root:/root:/bin/bash", "2024-05-01T12:00:00:123:45 pod/api ready", "The bypass=1 flag",
    "CACHE_BYPASS=true compass=north", "date +%Y-%m-%d; echo 50%", "the token: is invalid", "Enter password:",
    "[sudo] password for bob:", "hf_short SG.x ya29.x dop_v1_x pypi-upload shpat_short hvs.x",
    "kubectl create secret tls t --cert=c.crt --key=k.key", "git clone ssh://git@github.com/o/r.git",
    "psql --no-password app", "docker login --password-stdin < f", "machine learning",
    "password_file: /run/secrets/db", "tls.key: /etc/ssl/private/server.key", "Cookie settings saved",
    "\"cookie_policy\": \"strict\"", "spring.datasource.url=jdbc:postgresql://db:5432/app",
    "curl -H 'Content-Type: application/json' https://x", "> Accept: */*",
    // Test runners' results.
    "--- PASS: TestParse (0.00s)", "--- FAIL: TestTokenRefresh (0.12s)", "    --- PASS: TestPasswordHash/bcrypt (0.31s)",
    "PASS: tests/test-utf8", "PASS: t/secret-store.sh 3 - reads keys", "XPASS: tests/token-expiry", "# PASS:  12",
    "ok  \texample.com/auth/token\t0.012s", "PASS",
    // Programs' own messages and warnings.
    "passwd: all authentication tokens updated successfully.", "passwd: password updated successfully",
    "passwd: Authentication token manipulation error", "gpasswd: user 'bob' is not a member of 'docker'",
    "WARNING! Using --password via the CLI is insecure. Use --password-stdin.",
    "Using --password via the CLI is insecure", "Pass --token or set the variable, not both.",
    // Numbers given to an option that names no secret.
    "ffmpeg -y -i in.mp4 -c:v libx264 -b:v 2M -pass 1 -an -f null /dev/null", "ffmpeg -i in.mp4 -pass 2 out.mp4",
    "x264 --pass 1 --bitrate 1000 -o out.264 in.y4m",
    // References to a secret, names of secrets and placeholders.
    "      DB_PASSWORD:  <set to the key 'password' in secret 'db-creds'>  Optional: false",
    "  API_TOKEN:   <set to the key 'token' in secret 'api-keys'>  Optional: false", "existingSecret: postgres-auth",
    "      API_KEY:      <set to the key 'api-key' of config map 'settings'>  Optional: false",
    "  auth.existingSecret: redis-creds", "helm install db bitnami/postgresql --set auth.existingSecret=pg-auth",
    "DB_PASSWORD=${DB_PASSWORD}", "export API_TOKEN=\"$API_TOKEN\"", "password: \"{{ .Values.db.password }}\"",
    "pg_dump --password \"$PGPASSWORD\" app", "  token: ${{ secrets.NPM_TOKEN }}",
    "//registry.npmjs.org/:_authToken=${NPM_TOKEN}", "      --password <password>   the password to log in with",
    "<add key=\"DbPassword\" value=\"${DB_PASSWORD}\"/>",
    // Near misses of the new credential forms.
    "echo hello | grep h", "echo $PATH | tr : '\\n'", "echo done | tee -a deploy.log", "sudo -S apt-get update",
    "read -p 'Name: ' NAME <<< bob", "rabbitmqctl list_users", "rabbitmqctl add_vhost staging", "mc alias list",
    "mc ls minio/backups", "az login --use-device-code", "az group list -o table", "aws configure set region eu-west-1",
    "aws configure get aws_secret_access_key", "git config --global user.name Bob", "PRIMARY_KEY=id SORT_KEY=ts",
    "<add key=\"LogLevel\" value=\"Debug\"/>", "<username>bob</username>", "\"auth\": \"none\"",
    "{\"data\":{\"LOG_LEVEL\":\"info\"},\"kind\":\"ConfigMap\"}", "sntrys_short npm_short AGE-SECRET-KEY-1",
    "https://discord.com/channels/1/2", "https://api.telegram.org/", "ssh -p 2222 deploy@10.0.0.5",
    "alice@host:~$ echo hello | grep h", "+ echo done | tee -a deploy.log", "RUN echo hi | tee /etc/motd",
    "ssh host \"echo hello | grep h\"", "bash -c 'echo done | tee -a log'", "[alice@host ~]$ echo $PATH | tr : '\\n'",
    // Prompts with nothing typed after them, as the shell's continuation prompt on an empty line
    // of a heredoc.
    "> ", ">\t", ">  \t ", " > ", "$ ", "# ", "% ", "$\t", ">", "$", "alice@host:~$ ", "[alice@host ~]$ \t",
    "alice@host ~ % ", "(venv) ", "(venv) $ ", "+ ", "=> ", " => ERROR ",
    // Prose.
    "Rotate the token and restart the pods.", "Set the --token flag to the value from the vault",
    "Use --password to give it on the command line", "The --password option is deprecated, use --password-file",
    "Passing --token on the command line is insecure", "Either --password or --password-file must be given",
    "The password: policy requires twelve characters",
};

TEST(RedactText, MoreCredentialFormsLoseTheirSecret) {
  for (const Case& c : more_credential_cases()) {
    const Redaction r = redact_text(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.tally.counts(), c.counts) << c.name;
  }
}

TEST(RedactText, SecretsGoBesideOrdinaryLinesOfTheirForm) {
  for (const Case& c : secret_and_lookalike_cases()) {
    const Redaction r = redact_text(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.tally.counts(), c.counts) << c.name;
  }
}

TEST(RedactText, OrdinaryLinesComeThroughUnchanged) {
  for (const std::string& line : kOrdinaryLines) {
    const Redaction r = redact_text(line);
    EXPECT_EQ(r.text, line);
    EXPECT_TRUE(r.tally.empty()) << line;
  }
}

TEST(RedactText, CommonCredentialsGoAndNearMissesStay) {
  for (const Case& c : credential_cases()) {
    const Redaction r = redact_text(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.tally.counts(), c.counts) << c.name;
  }
}

TEST(RedactText, RewritesLinesByTheFirstRuleThatApplies) {
  for (const Case& c : cases()) {
    const Redaction r = redact_text(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    EXPECT_EQ(r.tally.counts(), c.counts) << c.name;
  }
}

TEST(RedactText, OneLongLineIsScannedWithoutRecursion) {
  std::string line;
  for (int i = 0; i < 100'000; ++i) line += "word " + kAws + " x=y ";
  const Redaction r = redact_text(line);
  EXPECT_EQ(r.tally.counts(), (Counts{{"aws_access_key", 100'000}}));
  EXPECT_EQ(r.text.find(kAws), std::string::npos);
}

// A line of one form repeated to about 400 KB, as a terminal that never wraps records it: every
// rule that looks back along the line or ahead of a word meets it once per repetition. Each line
// is read a bounded number of times; read once per repetition, the table takes minutes.
struct LongLine {
  std::string_view name;
  std::string head;
  std::string unit;
  std::string tail;
  // How many secrets each repetition holds, and the line besides.
  std::size_t secrets_per_unit;
  std::size_t secrets_besides = 0;
};

TEST(RedactText, LongLinesOfOneRepeatedFormAreReadOnce) {
  constexpr std::size_t kLineBytes = 400'000;
  const std::vector<LongLine> lines = {
      {"here-strings fed to one command", "cat", " <<<b", "", 0},
      {"here-strings fed to a password reader", "read -s PW", " <<<pw", "", 1},
      {"echo piped to a command that reads no password", "", "echo a |cat x; ", "", 0},
      {"echo piped to sudo -S", "", "echo pw | sudo -S true; ", "", 1},
      {"a quoted command given to a shell", "", "bash -c \"echo pw | sudo -S true\" ", "", 1},
      {"commands after a prompt", "alice@host:~$ ", "echo a | tee x; ", "", 0},
      {"a word of many = with its closing brackets after them", "x", "=a", std::string(100'000, ')'), 0},
      {"a list of settings of many =", "x", "=b", ",", 0},
      {"a word of many = before token forms", "x", "=sntrys_" + std::string(36, 'a'), "!", 0},
      {"a word of many = before JSON Web Token forms", "x", "=eyJa", "!", 0},
      {"addresses run together in one word", "", "a://h:p", "", 0},
      {"members of a data object that never closes", "{\"data\":{\"x\":\"y\"", ",\"a\":\"b\"", "", 0},
      {"many password options", "mysql", " --password x", "", 1},
      {"a sentence that names options", "Retrying", " --password via", "", 0},
      {"option values on a line that opens with a capital", "Retrying", " --password V4lue", "", 1},
      {"many quoted header arguments", "curl", " -H 'Cookie: a=1'", "", 1},
      {"quoted words that open commands", "", " \"echo x", "", 0},
      {"a passphrase of many words after a secret's colon", "password:", " word", ".", 0, 1},
      {"commands under a build step", "#5 [build 2/3] RUN ", "echo pw | sudo -S true; ", "", 1},
      {"commands after zsh's prompt", "alice@host ~ % ", "echo pw | sudo -S true; ", "", 1},
      {"commands under a failed build step", " => ERROR [2/3] RUN ", "echo pw | sudo -S true; ", "", 1},
      {"commands above a failed step's output", " > [2/3] RUN ", "echo pw | sudo -S true; ", ":", 1},
      {"commands in the Dockerfile's lines of a failed step", "   3 | >>> RUN ", "echo pw | sudo -S true; ", "", 1},
      {"shells' quoted commands", "ERROR: ", "\"/bin/sh -c echo pw | sudo -S true\" ", "", 1},
      {"shells that open a double-quoted command and never close it", "", "\"/bin/sh -c ", "", 0},
      {"shells that open a single-quoted command and never close it", "", "'/bin/sh -c ", "", 0},
      {"shells opening quoted commands of both quotes in turn", "", "\"/bin/sh -c '/bin/sh -c ", "", 0},
      {"single-quoted commands that hold quotes", "The command ", "'/bin/sh -c echo 'root:pw' | chpasswd' ", "", 1},
      {"escaped quotes in one quoted command", "ERROR: process \"/bin/sh -c ", "echo \\\"root:pw\\\" | chpasswd; ",
       "", 1},
      {"shells with options before -c", "ERROR: ", "\"/bin/bash -o pipefail -o errexit -c echo pw | sudo -S true\" ", "",
       1},
      {"many passphrase options", "gpg", " --passphrase x", "", 1},
      // Each echo in a quoted command that never closes looks for its pipe up to the line's end.
      {"echoes in single-quoted commands that never close", "", "'sh -c echo ", "", 0},
      {"printf in single-quoted commands that never close", "", "'/bin/sh -c printf ", "", 0},
      {"echoes after a shell's options in single-quoted commands", "", "'bash -o pipefail -c echo ", "", 0},
      {"echoes in the classic builder's quoted commands", "", "The command '/bin/sh -c echo ", "", 0},
      {"printf in BuildKit's words around single-quoted commands", "", "process '/bin/sh -c printf ", "", 0},
      {"echoes in quoted commands of both quotes in turn", "", "'sh -c echo \"sh -c echo ", "", 0},
      {"echoes that leave a double quote open in single-quoted commands", "", "'sh -c echo \" ", "", 0},
      {"echoes in quoted commands above a failed step's output", " > [2/3] RUN ", "'sh -c echo ", ":", 0},
      {"echoes in quoted commands before a pipe to sudo -S at the line's end", "", "'sh -c echo x ",
       "; echo pw | sudo -S true", 0, 1},
      {"echoes to sudo -S among echoes in single-quoted commands", "", "'sh -c echo x 'sh -c echo pw | sudo -S true ",
       "", 1},
      {"echoes to chpasswd among echoes in single-quoted commands", "",
       "'/bin/sh -c echo x '/bin/sh -c echo root:pw | chpasswd ", "", 1},
      {"echoes to sudo -S in double-quoted commands among single-quoted ones", "",
       "process '/bin/sh -c echo x \"/bin/sh -c echo pw | sudo -S true\" ", "", 1},
      // Quoted commands after ones that never close, whose looks for their close pass each later
      // one inside other quotes.
      {"echoes to sudo -S in quoted commands after ones that never close", "",
       "'/bin/sh -c make ; '/bin/sh -c echo 'pw' | sudo -S true ", "", 1},
      {"echoes to chpasswd in quoted commands after ones that never close", "",
       "'/bin/sh -c cat <<EOF '/bin/sh -c echo 'root:pw' | chpasswd ", "", 1},
  };
  for (const LongLine& l : lines) {
    std::string line = l.head;
    std::size_t units = 0;
    for (; line.size() + l.tail.size() < kLineBytes; ++units) line += l.unit;
    line += l.tail;
    const Redaction r = redact_text(line);
    const std::size_t expected = units * l.secrets_per_unit + l.secrets_besides;
    const std::size_t counted = r.tally.empty() ? 0 : r.tally.counts().front().count;
    EXPECT_EQ(counted, expected) << l.name;
  }
}

}  // namespace
}  // namespace tessak
