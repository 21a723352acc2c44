/*
 * Sets up a development server in one folder and returns a process exit status. runInit() first
 * refuses when a target file exists, then makes random identifiers, writes the certificate and the
 * configuration, loads that configuration back to open and fill the database, and writes the
 * client configuration last. The title, application id, token and IV are made once and handed on
 * from there, so that client and server agree. A failed step throws, and files written before it
 * stay.
 */
#include "Init.h"

#include "Config.h"
#include "Crypto.h"
#include "Store.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalis::server {

namespace {
// OpenSSL objects have their own free functions; with these deleters a throw halfway through
// writing the certificate still releases them.
struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
struct FileClose { void operator()(std::FILE* f) const { std::fclose(f); } };

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

// The order matters: the names, dates, key and extensions must be in place before the signature,
// which covers them all. Existing files at both paths are replaced, and the key file is written
// before the certificate.
void writeSelfSignedCertificate(const std::filesystem::path& certPath, const std::filesystem::path& keyPath,
                                int days) {
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) throw std::runtime_error("key generation failed");
    std::unique_ptr<X509, X509Free> x(X509_new());
    // X.509 versions are encoded from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(x.get(), 2);
    std::string serial = randomBytes(8);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 8, nullptr);
    // The certificate keeps its own copy of the number, so the temporary BIGNUM is freed right
    // after.
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
    // Validity starts an hour in the past, so that a client whose clock runs a little slow does
    // not find the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    // The cast comes before the product, so the product is computed as a long: 825 days give
    // 71280000 seconds.
    X509_gmtime_adj(X509_getm_notAfter(x.get()), static_cast<long>(days) * 86400);
    X509_set_pubkey(x.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Corvalis development"), -1, -1, 0);
    // Issuer equal to subject is what makes the certificate self-issued. The name is copied here,
    // so its entries must be added before.
    X509_set_issuer_name(x.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
    // Clients match the host against the alternative names, so both loopback addresses are listed
    // beside localhost. CA:TRUE and keyCertSign let a client take this one certificate as its
    // trust anchor.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                              std::pair{NID_ext_key_usage, "serverAuth"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext) throw std::runtime_error("certificate extension failed");
        // The certificate takes a copy, so the extension made here is freed in the same turn of
        // the loop.
        X509_add_ext(x.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (X509_sign(x.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("certificate signing failed");
    {
        std::unique_ptr<std::FILE, FileClose> f(std::fopen(keyPath.c_str(), "wb"));
        if (!f) throw std::runtime_error("cannot write " + keyPath.string());
        ::chmod(keyPath.c_str(), 0600);
        // Without a cipher the key is stored unencrypted, so a server can load it with nobody
        // there to type a passphrase.
        PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    }
    std::unique_ptr<std::FILE, FileClose> f(std::fopen(certPath.c_str(), "wb"));
    if (!f) throw std::runtime_error("cannot write " + certPath.string());
    PEM_write_X509(f.get(), x.get());
}

namespace {

// A TOML basic string.
std::string tomlString(const std::string& s) {
    // Quotes and backslashes get a backslash in front, so a"b\c becomes "a\"b\\c"; other bytes are
    // copied as they are.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Closes the descriptor on return and on throw. A copy would close it twice, so keep one per
// descriptor.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// TEXT in a new file at PATH that only its owner may read, whatever the umask; an existing
// file is never overwritten.
void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The mode is given at creation, so the file is never open to others even for a moment; a
    // umask can only take bits away. O_EXCL makes the existence test and the creation one step.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    FdCloser closer{fd};
    // write() may take less than it is offered: of 500 bytes it may take 300, and the next turn
    // offers the other 200.
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

// What clientConfigText() puts in the file. caFile is left out of the text when plainHttp is set.
struct ClientSettings {
    bool plainHttp;
    int port;
    std::string title, appid, token, iv;
    std::filesystem::path caFile;
};

// The game's client configuration (docs/client-config.md) for the server init sets up.
std::string clientConfigText(const ClientSettings& s) {
    std::string text =
        "# The game's client configuration for a corvalis-server set up by `corvalis-server init`\n"
        "# (docs/client-config.md): corvalis play --client-config THIS_FILE. It holds the app\n"
        "# token: keep it private.\n\n"
        "[server]\nurl = " + tomlString((s.plainHttp ? "http" : "https") + std::string("://127.0.0.1:") +
                                         std::to_string(s.port)) +
        "\ntitle_id = " + tomlString(s.title) + "\n";
    if (!s.plainHttp) text += "# The server's self-signed certificate, trusted instead of the system's store.\n"
                              "ca_file = " + tomlString(s.caFile.string()) + "\n";
    return text + "\n[own_login]\nappid = " + tomlString(s.appid) + "\napptoken = " + tomlString(s.token) +
           "\niv = " + tomlString(s.iv) +
           "\n# The desktop log-in's account; its password goes to the credential store with\n"
           "# `corvalis own-login-password`, never into this file.\n# desktop_email = \"you@example.com\"\n";
}

} // namespace

int runInit(const std::filesystem::path& dir, bool plainHttp, int port, const std::string& databaseUrl,
            const std::filesystem::path& clientConfig) {
    auto cfgPath = dir / "corvalis.toml";
    // Both targets are checked before anything is created, so a refused run changes nothing. An
    // empty clientConfig means that none was asked for.
    for (const auto& existing : {cfgPath, clientConfig}) {
        if (!existing.empty() && std::filesystem::exists(existing)) {
            std::cerr << "corvalis-server: " << existing.string() << " exists already; init does nothing\n";
            return 1;
        }
    }
    std::filesystem::create_directories(dir);
    // Three random bytes give six hex digits, of which five are kept and put in upper case: a3f09c
    // becomes A3F09.
    std::string title = toHex(randomBytes(3)).substr(0, 5);
    for (auto& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string appid = "corvalis-" + toHex(randomBytes(4));
    // 24 bytes fill base64 groups of three exactly, giving 32 characters.
    std::string token = base64UrlEncode(randomBytes(24));
    std::string iv = Config{}.ownLoginIvHex;

    // The file names must match the certificate and private_key entries of the configuration
    // written below.
    writeSelfSignedCertificate(dir / "cert.pem", dir / "key.pem", 825);
    {
        // The block closes the stream, which flushes it, before Config::load() reads the same
        // file.
        std::ofstream f(cfgPath);
        f << "# corvalis-server configuration (docs/server.md). Every key can be overridden by\n"
             "# the environment: CORVALIS_<SECTION>_<KEY>, e.g. CORVALIS_SERVER_PORT=9000.\n\n"
             "[server]\nlisten = \"127.0.0.1\"\nport = " << port << "\naccess_log = \"-\"\n\n"
             "[tls]\nenabled = " << (plainHttp ? "false" : "true") <<
             "\ncertificate = \"cert.pem\"\nprivate_key = \"key.pem\"\n\n"
          << (databaseUrl.empty()
                  ? "[database]\nbackend = \"sqlite\"\npath = \"corvalis.db\"\n"
                    "# backend = \"postgresql\"\n# url = \"postgresql://corvalis@db.example/corvalis\"\n\n"
                  : "[database]\nbackend = \"postgresql\"\nurl = " + tomlString(databaseUrl) + "\n\n")
          << "[accounts]\ndefault_title = \"" << title << "\"\nsession_hours = 24\n"
             "argon2_memory_kib = 19456\nargon2_passes = 2\n\n"
             "[brute_force]\nwindow_seconds = 900\nmax_account_failures = 5\nmax_address_failures = 20\n"
             "lock_seconds = 900\n\n"
             "[recovery]\n# smtp_url = \"smtps://mail.example.com:465\"\noutbox = \"outbox\"\n"
             "from = \"no-reply@corvalis.invalid\"\nreset_link = \"https://corvalis.invalid/reset?token=\"\n\n"
             "[own_login]\n# The fixed IV of the own log-in, shared with the game build; change it for production.\n"
             "iv = \"" << iv << "\"\n";
    }
    // The store is opened from the written file, not from the arguments. migrate() must come
    // before the first insert, since a new database has no tables.
    Config c = Config::load(cfgPath);
    auto store = openStore(c);
    store->migrate();
    int64_t now = nowMs();
    store->createTitle(title, "Corvalis", now);
    store->createApplication(appid, token, "development", now);
    // Comes after the inserts, so the file names a title and an application that exist. The
    // certificate path is made absolute because the client may run in another folder.
    if (!clientConfig.empty())
        writePrivateFile(clientConfig, clientConfigText({plainHttp, port, title, appid, token, iv,
                                                         std::filesystem::absolute(dir / "cert.pem")}));
    // A PostgreSQL database is shown without its URL, which can carry a password.
    std::cout << "Initialised " << std::filesystem::absolute(dir).string() << "\n"
              << "  configuration  corvalis.toml\n"
              << "  database       " << (databaseUrl.empty() ? "corvalis.db (SQLite)" : "PostgreSQL") << "\n"
              << "  certificate    cert.pem, key.pem (self-signed, development only)\n"
              << "  title id       " << title << "\n"
              << "  application    appid " << appid << "\n"
              << "  app token      " << token << "\n"
              << "  own-login IV   " << iv << " (hex; the game's build setting)\n"
              << (clientConfig.empty() ? ""
                                       : "  game's config  " + std::filesystem::absolute(clientConfig).string() +
                                             " (corvalis play --client-config FILE)\n")
              << "Run `corvalis-server` in this folder to serve.\n";
    return 0;
}

} // namespace corvalis::server
