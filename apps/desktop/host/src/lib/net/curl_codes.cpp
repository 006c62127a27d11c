/*
 * Turns a libcurl result code into the name of its enumerator, which HttpClient uses as the error
 * code of a failed transfer.
 */
#include "lib/net/curl_codes.hpp"

namespace corvane::net {

// The strings are written out by hand because C++ gives no access to an enumerator's name here.
// The page tells failures apart by them, so each has to match its case letter for letter. Building
// needs libcurl headers that declare every enumerator listed.
std::string curl_code_name(CURLcode code) {
    // Only the codes an HTTP transfer can end with; the rest of libcurl's list is other protocols'.
    switch (code) {
        // The result for a scheme outside the protocols set on the handle; HttpClient permits http
        // and https, for the first URL and for redirects.
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "CURLE_UNSUPPORTED_PROTOCOL";
        case CURLE_FAILED_INIT:
            return "CURLE_FAILED_INIT";
        case CURLE_URL_MALFORMAT:
            return "CURLE_URL_MALFORMAT";
        case CURLE_NOT_BUILT_IN:
            return "CURLE_NOT_BUILT_IN";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "CURLE_COULDNT_RESOLVE_PROXY";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "CURLE_COULDNT_RESOLVE_HOST";
        case CURLE_COULDNT_CONNECT:
            return "CURLE_COULDNT_CONNECT";
        case CURLE_WEIRD_SERVER_REPLY:
            return "CURLE_WEIRD_SERVER_REPLY";
        case CURLE_REMOTE_ACCESS_DENIED:
            return "CURLE_REMOTE_ACCESS_DENIED";
        case CURLE_HTTP2:
            return "CURLE_HTTP2";
        case CURLE_PARTIAL_FILE:
            return "CURLE_PARTIAL_FILE";
        // libcurl ends with this when a write or header callback returns a different count than it
        // was given. HttpClient's callbacks do that on purpose to refuse a redirect or stop a
        // cancelled transfer, and Transfer::run reports both under its own codes before it asks
        // for this name.
        case CURLE_WRITE_ERROR:
            return "CURLE_WRITE_ERROR";
        case CURLE_UPLOAD_FAILED:
            return "CURLE_UPLOAD_FAILED";
        case CURLE_READ_ERROR:
            return "CURLE_READ_ERROR";
        case CURLE_OUT_OF_MEMORY:
            return "CURLE_OUT_OF_MEMORY";
        case CURLE_OPERATION_TIMEDOUT:
            return "CURLE_OPERATION_TIMEDOUT";
        case CURLE_RANGE_ERROR:
            return "CURLE_RANGE_ERROR";
        case CURLE_SSL_CONNECT_ERROR:
            return "CURLE_SSL_CONNECT_ERROR";
        case CURLE_BAD_DOWNLOAD_RESUME:
            return "CURLE_BAD_DOWNLOAD_RESUME";
        case CURLE_FUNCTION_NOT_FOUND:
            return "CURLE_FUNCTION_NOT_FOUND";
        // Follows from a progress callback returning non-zero or a pre-request callback that
        // aborts. Here too, run looks for a refused URL and a cancellation first.
        case CURLE_ABORTED_BY_CALLBACK:
            return "CURLE_ABORTED_BY_CALLBACK";
        case CURLE_BAD_FUNCTION_ARGUMENT:
            return "CURLE_BAD_FUNCTION_ARGUMENT";
        case CURLE_INTERFACE_FAILED:
            return "CURLE_INTERFACE_FAILED";
        // HttpClient sets the redirect limit to -1, which is no limit, so its own transfers do not
        // end this way.
        case CURLE_TOO_MANY_REDIRECTS:
            return "CURLE_TOO_MANY_REDIRECTS";
        case CURLE_UNKNOWN_OPTION:
            return "CURLE_UNKNOWN_OPTION";
        case CURLE_GOT_NOTHING:
            return "CURLE_GOT_NOTHING";
        case CURLE_SSL_ENGINE_NOTFOUND:
            return "CURLE_SSL_ENGINE_NOTFOUND";
        case CURLE_SSL_ENGINE_SETFAILED:
            return "CURLE_SSL_ENGINE_SETFAILED";
        case CURLE_SEND_ERROR:
            return "CURLE_SEND_ERROR";
        case CURLE_RECV_ERROR:
            return "CURLE_RECV_ERROR";
        case CURLE_SSL_CERTPROBLEM:
            return "CURLE_SSL_CERTPROBLEM";
        case CURLE_SSL_CIPHER:
            return "CURLE_SSL_CIPHER";
        // curl.h defines CURLE_SSL_CACERT as this same value, so a case for that name would be a
        // duplicate and not compile.
        case CURLE_PEER_FAILED_VERIFICATION:
            return "CURLE_PEER_FAILED_VERIFICATION";
        case CURLE_BAD_CONTENT_ENCODING:
            return "CURLE_BAD_CONTENT_ENCODING";
        case CURLE_FILESIZE_EXCEEDED:
            return "CURLE_FILESIZE_EXCEEDED";
        case CURLE_SEND_FAIL_REWIND:
            return "CURLE_SEND_FAIL_REWIND";
        case CURLE_SSL_ENGINE_INITFAILED:
            return "CURLE_SSL_ENGINE_INITFAILED";
        case CURLE_LOGIN_DENIED:
            return "CURLE_LOGIN_DENIED";
        case CURLE_SSL_CACERT_BADFILE:
            return "CURLE_SSL_CACERT_BADFILE";
        case CURLE_SSL_SHUTDOWN_FAILED:
            return "CURLE_SSL_SHUTDOWN_FAILED";
        case CURLE_AGAIN:
            return "CURLE_AGAIN";
        case CURLE_SSL_CRL_BADFILE:
            return "CURLE_SSL_CRL_BADFILE";
        case CURLE_SSL_ISSUER_ERROR:
            return "CURLE_SSL_ISSUER_ERROR";
        case CURLE_CHUNK_FAILED:
            return "CURLE_CHUNK_FAILED";
        case CURLE_NO_CONNECTION_AVAILABLE:
            return "CURLE_NO_CONNECTION_AVAILABLE";
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return "CURLE_SSL_PINNEDPUBKEYNOTMATCH";
        case CURLE_SSL_INVALIDCERTSTATUS:
            return "CURLE_SSL_INVALIDCERTSTATUS";
        case CURLE_HTTP2_STREAM:
            return "CURLE_HTTP2_STREAM";
        case CURLE_RECURSIVE_API_CALL:
            return "CURLE_RECURSIVE_API_CALL";
        case CURLE_PROXY:
            return "CURLE_PROXY";
        case CURLE_SSL_CLIENTCERT:
            return "CURLE_SSL_CLIENTCERT";
        case CURLE_UNRECOVERABLE_POLL:
            return "CURLE_UNRECOVERABLE_POLL";
        // Unlisted codes stay distinct by number: CURLE_TFTP_NOTFOUND, which is 68, gives
        // "CURLE_68". CURLE_OK would give "CURLE_0", but run asks for a name only after a failure.
        default:
            return "CURLE_" + std::to_string(static_cast<int>(code));
    }
}

}  // namespace corvane::net
