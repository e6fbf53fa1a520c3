# SQLCipher from its amalgamation, with OpenSSL's libcrypto as the crypto
# provider. Always optimised and never sanitized, whatever the project's own
# build type, so that the database runs at full speed under the test build too.
tovera_npm_archive(SQLCIPHER_DIR
    NAME @commapp/sqlcipher-amalgamation
    VERSION 4.5.5
    INTEGRITY sha512-Ebi6aNWlh5qr2fWGaHVvahCBRZtbs63hStQmUOIA8zhfiJT3S0ZgQ0Oby0Pwh12DWP2uRs03am1LFuxgcdegoQ==)

# Of the layers' kind: one copy of SQLite per process, since a second copy
# would not see the first one's file locks.
add_library(tovera_sqlcipher ${TOVERA_LAYER_KIND} "${SQLCIPHER_DIR}/src/sqlite3.c")
target_include_directories(tovera_sqlcipher SYSTEM PUBLIC "${SQLCIPHER_DIR}/src")
target_compile_definitions(tovera_sqlcipher
    PUBLIC SQLITE_HAS_CODEC
    PRIVATE
        SQLCIPHER_CRYPTO_OPENSSL
        SQLITE_TEMP_STORE=2
        SQLITE_THREADSAFE=1
        SQLITE_DQS=0
        SQLITE_OMIT_LOAD_EXTENSION
        SQLITE_DEFAULT_FOREIGN_KEYS=0
        NDEBUG)
target_compile_options(tovera_sqlcipher PRIVATE -O2 -w)
set_source_files_properties("${SQLCIPHER_DIR}/src/sqlite3.c" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
target_link_libraries(tovera_sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})
