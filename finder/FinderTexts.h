#pragma once

// Texts the finder shows or sends, exactly as the operator and the modules know them.
namespace FinderTexts
{

inline constexpr char16_t kAtencao[] = u"Atenção";
inline constexpr char16_t kErroAtualizacao[]
    = u"Erro durante a atualização. Verifique e tente novamente.";
inline constexpr char16_t kOpcaoNaoDisponivel[] = u"Opção não disponível para este equipamento.";
inline constexpr char16_t kFaixaDiferente[] = u"A Faixa de ip do módulo está diferente do IP do\r"
                                              u"computador. Modifique o IP da placa de rede.";
inline constexpr char16_t kEncontrados[] = u" equipamento(s) encotrado(s)";
inline constexpr char16_t kIPComputador[] = u" Endereço IP deste Computador: ";
// Tool tips of the rows that the address checks flag.
inline constexpr char16_t kOutroMesmoIP[] = u"Outro módulo informa o mesmo endereço IP";
inline constexpr char16_t kOutrosMesmoIP[] = u"Outros módulos informam o mesmo endereço IP";
inline constexpr char16_t kForaDaRede[] = u"Endereço fora da rede deste computador";
// The module's page is opened with the scheme written this way.
inline constexpr char16_t kHttp[] = u"Http://";

// Datagrams of the Tibbo programming protocol and the SafeSoft announce service.
inline constexpr char kEco[] = "X";
inline constexpr char kLogin[] = "L";
inline constexpr char kGetMask[] = "GNM";
inline constexpr char kGetGateway[] = "GGI";
inline constexpr char kGetDestination[] = "GDI";
inline constexpr char kSetMask[] = "SNM";
inline constexpr char kSetGateway[] = "SGI";
inline constexpr char kSetDestination[] = "SDI";
inline constexpr char kSetDhcp[] = "SDH";
inline constexpr char kClose[] = "E";
inline constexpr char kSafeSoftDiscovery[] = "Discovery: Who is out there?";

} // namespace FinderTexts
