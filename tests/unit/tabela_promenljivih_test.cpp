#include "tabela_promenljivih.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A name of the number i, at least `duzina` bytes long: padded between its letter and digits.
std::string imeBroj(std::size_t i, std::size_t duzina) {
  std::string broj = std::to_string(i);
  std::size_t dopuna = duzina > broj.size() + 1 ? duzina - broj.size() - 1 : 0;
  return "v" + std::string(dopuna, '_') + broj;
}

// Names that differ only in their last byte, in lengths around the hash's words and lanes, many
// enough that the table grows several times: each is found as its own variable, at the address
// it had when it was made (a statement may borrow a value while another name is added).
TEST(TabelaPromenljivih, FindsEveryNameWhereItWasMadeAcrossGrowth) {
  TabelaPromenljivih tabela;
  std::vector<std::string> imena;
  for (std::size_t duzina : {2u, 7u, 8u, 9u, 31u, 32u, 33u, 70u})
    for (std::size_t i = 0; i < 700; ++i) imena.push_back(imeBroj(i, duzina) + "x");
  std::vector<Polinom*> adrese;
  for (const std::string& ime : imena) {
    Polinom& p = tabela[std::string(ime)];
    p.dodajkoef(static_cast<float>(adrese.size()));
    adrese.push_back(&p);
  }
  for (std::size_t i = 0; i < imena.size(); ++i) {
    ASSERT_EQ(tabela.nadji(imena[i]), adrese[i]) << imena[i];
    ASSERT_EQ(tabela.nadji(imena[i])->koef().at(0), static_cast<float>(i)) << imena[i];
    EXPECT_EQ(&tabela[std::string(imena[i])], adrese[i]) << imena[i];
  }
  EXPECT_EQ(tabela.nadji(imeBroj(0, 2) + "y"), nullptr);
  EXPECT_EQ(tabela.nadji(imeBroj(0, 2)), nullptr);
  EXPECT_EQ(tabela.nadji(imeBroj(0, 70) + "x_"), nullptr);
}

// Two names of sixteen bytes with the same hash, made for the table's hash as it is: that starts
// from the length and mixes in each word of eight bytes through state ^ word, so a second word
// can undo the difference that the first made. The first name's second word is chosen; the
// other's is that word with both states after the first words folded in.
std::pair<std::string, std::string> imenaIstogHesa() {
  auto tekst = [](std::uint64_t r) {
    std::string osam(8, '\0');
    std::memcpy(osam.data(), &r, sizeof r);
    return osam;
  };
  const std::uint64_t duzina = 16;
  std::uint64_t drugaPrvog = TabelaPromenljivih::rec("_sa_kraj");
  std::uint64_t drugaDrugog =
      drugaPrvog ^ TabelaPromenljivih::umesaj(duzina, TabelaPromenljivih::rec("prvoime_")) ^
      TabelaPromenljivih::umesaj(duzina, TabelaPromenljivih::rec("drugoime"));
  return {"prvoime_" + tekst(drugaPrvog), "drugoime" + tekst(drugaDrugog)};
}

// Equal hashes alone do not make two names one variable: the table compares the names too.
TEST(TabelaPromenljivih, NamesWithTheSameHashAreTwoVariables) {
  auto [prvo, drugo] = imenaIstogHesa();
  ASSERT_NE(prvo, drugo);
  ASSERT_EQ(TabelaPromenljivih::hes(prvo), TabelaPromenljivih::hes(drugo));
  TabelaPromenljivih tabela;
  Polinom& prva = tabela[std::string(prvo)];
  prva.dodajkoef(1.0f);
  EXPECT_EQ(tabela.nadji(drugo), nullptr);
  Polinom& druga = tabela[std::string(drugo)];
  EXPECT_NE(&druga, &prva);
  EXPECT_TRUE(druga.koef().empty());
  druga.dodajkoef(2.0f);
  EXPECT_EQ(tabela.nadji(prvo), &prva);
  EXPECT_EQ(tabela.nadji(drugo), &druga);
  EXPECT_EQ(prva.koef().at(0), 1.0f);
}

// A table that has never held a variable has no places yet (it is made before main, where an
// allocation could not fail cleanly): a lookup there finds nothing, and the first variable
// makes the places.
TEST(TabelaPromenljivih, EmptyTableFindsNothingThenTakesItsFirstName) {
  TabelaPromenljivih tabela;
  EXPECT_EQ(tabela.nadji("ab"), nullptr);
  Polinom& p = tabela[std::string("ab")];
  EXPECT_EQ(tabela.nadji("ab"), &p);
  EXPECT_EQ(tabela.nadji("cd"), nullptr);
}

}  // namespace
