#pragma once
#include <QString>
#include <memory>
#include <vector>

// Ordered named rules of ordered name/value parameters. Names compare exactly (case counts,
// nothing is trimmed); lookups scan in insertion order.
class Parameter
{
public:
    explicit Parameter(const QString &parameterName)
        : m_name(parameterName)
    {}
    void SetName(const QString &newName) { m_name = newName; }
    const QString &GetName() const { return m_name; }
    void SetValue(const QString &newValue) { m_value = newValue; }
    const QString &GetValue() const { return m_value; }

private:
    QString m_name;
    QString m_value;
};

class Rule
{
public:
    explicit Rule(const QString &ruleName)
        : m_name(ruleName)
    {}
    // A new parameter with an empty value; nullptr when the name exists already.
    Parameter *AddParameter(const QString &parameterName);
    void ClearParameters() { m_parameters.clear(); }
    bool ParameterExists(const QString &parameterName) const;
    int IndexofParameter(const QString &parameterName) const;
    int ParametersCount() const { return int(m_parameters.size()); }
    Parameter *GetParameter(int paramNum) const;
    Parameter *GetParameter(const QString &paramName) const;
    void SetName(const QString &newName) { m_name = newName; }
    const QString &GetName() const { return m_name; }

private:
    QString m_name;
    std::vector<std::unique_ptr<Parameter>> m_parameters;
};

class RuleList
{
public:
    // A new rule; nullptr when a rule of that name exists already.
    Rule *AddRule(const QString &ruleName);
    void ClearRules() { m_rules.clear(); }
    bool RuleExists(const QString &ruleName) const;
    int IndexofRule(const QString &ruleName) const;
    int RulesCount() const { return int(m_rules.size()); }
    Rule *GetRule(int ruleNum) const;
    Rule *GetRule(const QString &ruleName) const;
    // Finds or appends the rule and the parameter, then sets the value.
    void SetValue(const QString &ruleName, const QString &paramName, const QString &newValue);
    // Empty when the rule or the parameter does not exist.
    QString GetValue(const QString &ruleName, const QString &paramName) const;

private:
    std::vector<std::unique_ptr<Rule>> m_rules;
};
